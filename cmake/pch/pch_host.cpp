// Empty: the target exists to compile the shared precompiled header.
int main() { return 0; }
