// Empty: the target exists to compile a shared precompiled header.
int main() { return 0; }
