#include <openssl/crypto.h>

// OpenSSL frees its global state in an exit handler of its own unless its
// first initialisation says otherwise. Threads can outlive that handler: a
// network access manager's HTTP thread, for one, ends on its own after its
// manager is gone. One still using OpenSSL then would touch freed state, and
// one that ends later leaves its per-thread state behind, which the leak
// checker reports. The process's end frees everything anyway, so the handler
// is left out, before main runs and anything else can initialise the library.
// Every program that links this library links this object too (see
// CMakeLists.txt).
extern "C" {
extern const int brivola_crypto_exit_handler_off;
const int brivola_crypto_exit_handler_off = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}
