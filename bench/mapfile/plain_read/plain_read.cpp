// The plain side of the map document benchmark's first read: a process of
// its own that reads a file in 1 MiB blocks with the document reader's hint
// (sequential) and prints "read <bytes>" once the bytes are in.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> block(1 << 20);
    long long bytes = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;)
        bytes += n;
    ::close(fd);
    std::printf("read %lld\n", bytes);
    return 0;
}
