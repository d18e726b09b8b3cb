// Linked with every object of kxbase (not only those a caller pulls in): the
// link fails when any file of the low layers needs a symbol only the higher
// layers define.
int main() { return 0; }
