// Entry point; the shell comes with the web-view layer.
int main() { return 0; }
