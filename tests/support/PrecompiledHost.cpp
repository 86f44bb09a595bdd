// The program that compiles the test programs' shared precompiled header; it runs nothing.
int main() { return 0; }
