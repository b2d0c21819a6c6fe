/*
 * Holds an RSA key as three big-endian byte strings and uses libgcrypt for key generation and for
 * the modular exponentiation in signing. Integers enter libgcrypt through ToMpi and come back
 * through ToBytes. The libgcrypt handles are owned by unique_ptr wrappers, so they are released
 * when an exception leaves a function. Key files are plain Base64 lines, read with a local decoder
 * and written with FrameWriter's Base64. Generate and Sign call InitialiseGcrypt before touching
 * libgcrypt.
 */
#include "RsaKey.h"

#include <gcrypt.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace FrameWriter
{

namespace
{

struct MpiDeleter
{
    void operator()(gcry_mpi_t m) const { gcry_mpi_release(m); }
};
struct SexpDeleter
{
    void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Mpi = std::unique_ptr<gcry_mpi, MpiDeleter>;
using Sexp = std::unique_ptr<gcry_sexp, SexpDeleter>;

// Reads the bytes as an unsigned big-endian integer; a failed scan throws.
Mpi ToMpi(ByteView bytes)
{
    gcry_mpi_t m = nullptr;
    if (gcry_mpi_scan(&m, GCRYMPI_FMT_USG, bytes.data(), bytes.size(), nullptr) != 0)
        throw std::runtime_error("cannot read integer");
    return Mpi(m);
}

// gcry_mpi_aprint allocates its buffer with libgcrypt's allocator, so the bytes are copied out
// before gcry_free releases it.
Bytes ToBytes(gcry_mpi_t m)
{
    unsigned char* buffer = nullptr;
    size_t length = 0;
    if (gcry_mpi_aprint(GCRYMPI_FMT_USG, &buffer, &length, m) != 0)
        throw std::runtime_error("cannot write integer");
    Bytes out(buffer, buffer + length);
    gcry_free(buffer);
    return out;
}

// Finds the sub-list named `name`, such as "n", and reads its element at index 1, the value after
// the name; a missing or unreadable part throws.
Bytes KeyPart(gcry_sexp_t key, const char* name)
{
    Sexp part(gcry_sexp_find_token(key, name, 0));
    if (!part)
        throw std::runtime_error(std::string("key has no ") + name);
    Mpi value(gcry_sexp_nth_mpi(part.get(), 1, GCRYMPI_FMT_USG));
    if (!value)
        throw std::runtime_error(std::string("key part unreadable: ") + name);
    return ToBytes(value.get());
}

// Collects six bits per character and emits a byte whenever eight are pending. '=', '\r' and
// spaces are skipped, so padding and CRLF files are accepted, and bits left at the end are
// dropped: "TQ==" yields 19 and 16, twelve bits, giving 0x4D and dropping four zero bits.
Bytes FromBase64(const std::string& text)
{
    Bytes out;
    uint32_t group = 0;
    int bits = 0;
    for (const char c : text)
    {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=' || c == '\r' || c == ' ')
            continue;
        else
            throw std::runtime_error("key file is not Base64");
        group = (group << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out.push_back(static_cast<unsigned char>(group >> bits));
        }
    }
    return out;
}

} // namespace

// std::call_once runs the set-up a single time even with concurrent callers. gcry_check_version
// comes before the other libgcrypt calls, and secure memory is switched off before initialisation
// is declared finished.
void RsaKey::InitialiseGcrypt()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       gcry_check_version(nullptr);
                       gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
                       gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
                   });
}

RsaKey::RsaKey(Bytes n, Bytes e, Bytes d) : _n(std::move(n)), _e(std::move(e)), _d(std::move(d))
{
    if (_n.empty() || _e.empty() || _d.empty())
        throw std::invalid_argument("RSA key parts must not be empty");
}

// libgcrypt returns a key pair; only its private-key list is read, and n, e and d are copied out
// as unsigned bytes.
RsaKey RsaKey::Generate(unsigned int bits)
{
    InitialiseGcrypt();
    gcry_sexp_t params = nullptr;
    if (gcry_sexp_build(&params, nullptr, "(genkey(rsa(nbits %u)))", bits) != 0)
        throw std::runtime_error("cannot describe the key");
    Sexp parms(params);
    gcry_sexp_t generated = nullptr;
    if (gcry_pk_genkey(&generated, parms.get()) != 0)
        throw std::runtime_error("key generation failed");
    Sexp pair(generated);
    Sexp priv(gcry_sexp_find_token(pair.get(), "private-key", 0));
    if (!priv)
        throw std::runtime_error("generated key has no private part");
    return RsaKey(KeyPart(priv.get(), "n"), KeyPart(priv.get(), "e"), KeyPart(priv.get(), "d"));
}

// std::getline drops the newline, FromBase64 skips a trailing '\r', and lines after the third are
// ignored.
RsaKey RsaKey::Load(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read key file " + path);
    std::string n, e, d;
    if (!std::getline(in, n) || !std::getline(in, e) || !std::getline(in, d))
        throw std::runtime_error("key file " + path + " needs three lines: n, e and d in Base64");
    return RsaKey(FromBase64(n), FromBase64(e), FromBase64(d));
}

// The stream state is checked after all writes, so a failed open or write throws.
void RsaKey::Save(const std::string& path) const
{
    std::ofstream out(path);
    out << Base64(_n) << '\n' << Base64(_e) << '\n' << Base64(_d) << '\n';
    if (!out)
        throw std::runtime_error("cannot write key file " + path);
}

void RsaKey::SavePublic(const std::string& path) const
{
    std::ofstream out(path);
    out << Base64(_n) << '\n' << Base64(_e) << '\n';
    if (!out)
        throw std::runtime_error("cannot write key file " + path);
}

Bytes RsaKey::Sign(ByteView digest) const
{
    // Computes s = m^d mod n with no padding. ToBytes drops leading zero bytes of s, so the result
    // is padded back below.
    InitialiseGcrypt();
    const Mpi m = ToMpi(digest);
    const Mpi n = ToMpi(_n);
    const Mpi d = ToMpi(_d);
    Mpi s(gcry_mpi_new(0));
    gcry_mpi_powm(s.get(), m.get(), d.get(), n.get());
    Bytes raw = ToBytes(s.get());
    // Left-pad to the modulus length so every signature of a key has one size.
    size_t modulusBytes = _n.size();
    // Leading zero bytes of the stored modulus are not counted: a 257-byte n starting with 00
    // gives 256-byte signatures, and a 255-byte raw result gets one zero in front.
    while (modulusBytes > 0 && _n[_n.size() - modulusBytes] == 0)
        --modulusBytes;
    Bytes out(modulusBytes > raw.size() ? modulusBytes - raw.size() : 0, 0);
    Append(out, raw);
    return out;
}

} // namespace FrameWriter
