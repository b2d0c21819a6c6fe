#ifndef FRAMEWRITER_RSAKEY_H
#define FRAMEWRITER_RSAKEY_H

#include "FrameWriter.h"

#include <string>

namespace FrameWriter
{

// An RSA private key for signing frames the way cameras do: raw RSA, s = m^d mod n, where
// m is the digest read as an unsigned big-endian integer.
class RsaKey
{
public:
    // A fresh key of `bits` bits (libgcrypt's default public exponent, 65537).
    static RsaKey Generate(unsigned int bits);
    // A key file: three lines holding the Base64 of n, e and d (big-endian, unsigned).
    // Throws std::runtime_error when the file cannot be read or is malformed.
    static RsaKey Load(const std::string& path);
    void Save(const std::string& path) const;
    // The public half: two lines, Base64 of n and e.
    void SavePublic(const std::string& path) const;

    RsaKey(Bytes n, Bytes e, Bytes d);

    // libgcrypt's one-time set-up, run once per process.
    static void InitialiseGcrypt();

    // The raw signature of `digest`, as many bytes as the modulus.
    Bytes Sign(ByteView digest) const;

    const Bytes& Modulus() const { return _n; }
    const Bytes& Exponent() const { return _e; }
    std::string ModulusBase64() const { return Base64(_n); }
    std::string ExponentBase64() const { return Base64(_e); }

private:
    Bytes _n;
    Bytes _e;
    Bytes _d;
};

} // namespace FrameWriter

#endif
