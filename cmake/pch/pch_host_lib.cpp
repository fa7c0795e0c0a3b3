// Empty: the target exists to compile a shared precompiled header.
namespace qv_pch_host {}
