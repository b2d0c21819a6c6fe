/*
 * Wraps one libgcrypt message-digest handle. The constructor makes sure the library is
 * initialised, opens the handle and records the digest length; Write then feeds bytes, and Finish
 * reads the result, which GetDigest keeps returning afterwards. A failed open leaves a null handle
 * that every method checks, so such an object does nothing. Copies get their own handle from
 * gcry_md_copy.
 */
#include "Digest.h"

#include <mutex>
#include <utility>

namespace MetaScope
{

void InitialiseGcrypt()
{
    // call_once makes concurrent first constructions wait until the set-up has finished.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       gcry_check_version(nullptr);
                       gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
                       gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
                   });
}

Digest::Digest(int algorithm) : _algorithm(algorithm)
{
    InitialiseGcrypt();
    if (gcry_md_open(&_handle, algorithm, 0) != 0)
        _handle = nullptr;
    else
        _length = gcry_md_get_algo_dlen(algorithm);
}

Digest::Digest(const Digest& other) : _length(other._length), _algorithm(other._algorithm)
{
    if (other._handle && gcry_md_copy(&_handle, other._handle) != 0)
        _handle = nullptr;
    // Point into this copy's own handle, never into the original's.
    if (_handle && other._digest)
        _digest = gcry_md_read(_handle, _algorithm);
}

Digest& Digest::operator=(const Digest& other)
{
    if (this != &other)
    {
        // Copy-and-swap: the old handle ends up in copy, and copy's destructor closes it.
        Digest copy(other);
        std::swap(_handle, copy._handle);
        std::swap(_digest, copy._digest);
        std::swap(_length, copy._length);
        std::swap(_algorithm, copy._algorithm);
    }
    return *this;
}

Digest::~Digest()
{
    if (_handle)
        gcry_md_close(_handle);
}

void Digest::Write(const unsigned char* data, size_t length)
{
    if (_handle && length)
        gcry_md_write(_handle, data, length);
}

const unsigned char* Digest::Finish()
{
    if (_handle)
        _digest = gcry_md_read(_handle, _algorithm);
    return _digest;
}

} // namespace MetaScope
