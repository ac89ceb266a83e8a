// The program of a floor's link check (engine/CMakeLists.txt): linked with
// every object of one floor and the floors below it, it builds only when the
// floor calls nothing above it. It is never run.
int main() { return 0; }
