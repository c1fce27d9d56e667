// Built as the programs are, without exceptions and with their own
// operator new: asks for what no run can have, in the way that its argument
// names, and returns 0 only if the request came back.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Read through a volatile, so that the compiler cannot see the size and
// leave the request out.
volatile std::size_t hugeSize = std::size_t(1) << 62;
volatile char sink;

} // namespace

int main(int argc, char** argv)
{
    const char* way = argc > 1 ? argv[1] : "";
    if (std::strcmp(way, "new") == 0) {
        char* block = new char[hugeSize];
        block[hugeSize - 1] = 1;
        sink = block[hugeSize - 1];
    } else if (std::strcmp(way, "string") == 0) {
        std::string text;
        text.reserve(text.max_size() + hugeSize);
        sink = text.c_str()[0];
    } else if (std::strcmp(way, "vector") == 0) {
        std::vector<char> bytes;
        bytes.reserve(bytes.max_size() + hugeSize);
        sink = bytes.empty();
    } else if (std::strcmp(way, "position") == 0) {
        std::string text("AB");
        sink = text.substr(hugeSize).empty();
    } else {
        return 2;
    }
    return 0;
}
