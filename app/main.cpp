#include <cstdio>

int main() {
    std::puts("hexkeep: engine not built yet");
    return 0;
}
