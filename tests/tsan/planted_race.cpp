// A data race on purpose: two threads add to one plain int. The ThreadSanitizer build must
// report it, or its clean runs of the threaded tests would prove nothing.
#include <thread>

int main() {
    int count = 0;
    std::thread other([&count] {
        for (int i = 0; i < 1000; ++i)
            ++count;
    });
    for (int i = 0; i < 1000; ++i)
        ++count;
    other.join();
    return count > 0 ? 0 : 1;
}
