#ifndef METASCOPE_DIGEST_H
#define METASCOPE_DIGEST_H

#include <gcrypt.h>

#include <cstddef>

namespace MetaScope
{

// Makes libgcrypt ready for use; runs its one-time set-up once per process.
void InitialiseGcrypt();

// One running message digest over a libgcrypt handle, which it owns.
class Digest
{
public:
    explicit Digest(int algorithm);
    Digest(const Digest& other);
    Digest& operator=(const Digest& other);
    virtual ~Digest();

    // False when the handle could not be opened; such a digest ignores writes and
    // finishes with no bytes.
    bool IsValid() const { return _handle != nullptr; }
    void Write(const unsigned char* data, size_t length);
    // Reads the digest back; null when invalid.
    const unsigned char* Finish();

    const unsigned char* GetDigest() const { return _digest; }
    unsigned int GetLength() const { return _length; }
    int GetAlgorithm() const { return _algorithm; }

private:
    gcry_md_hd_t _handle = nullptr;
    const unsigned char* _digest = nullptr;
    unsigned int _length = 0;
    int _algorithm = 0;
};

} // namespace MetaScope

#endif
