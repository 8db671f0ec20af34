/* signable_stub.c -- a real Windows program (sections, imports) that the signing tests use as stub */
int main(void) { return 0; }
