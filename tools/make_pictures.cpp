// Placeholder until the pictures are drawn.
int main() { return 0; }
