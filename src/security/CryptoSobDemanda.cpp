// libcrypto (OpenSSL), which derives the password hashes, opened at the first call of one of
// the functions this program calls (core/config/BibliotecaSobDemanda.h): the login window
// shows before anyone types a password.
#include "core/config/BibliotecaSobDemanda.h"

#include <openssl/evp.h>

const EVP_MD *EVP_sha256()
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCRYPTO, EVP_sha256);
    return real();
}

int PKCS5_PBKDF2_HMAC(const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter, const EVP_MD *digest, int keylen, unsigned char *out)
{
    GESTAOBAR_SOB_DEMANDA(GESTAOBAR_LIBCRYPTO, PKCS5_PBKDF2_HMAC);
    return real(pass, passlen, salt, saltlen, iter, digest, keylen, out);
}
