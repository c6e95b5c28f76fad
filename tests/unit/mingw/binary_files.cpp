// GoogleTest reads captured standard output back with fopen(name, "r"), which on Windows turns
// the CR LF that ends every line of the tool's log into LF. The tests compare the log byte for
// byte, so here a file opens in binary mode unless it asks for text.
#include <fcntl.h>
#include <stdlib.h>

namespace {

[[maybe_unused]] const int kBinaryByDefault = (_fmode = _O_BINARY);

}  // namespace
