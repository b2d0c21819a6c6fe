// Signature verification of MetaDataParser: which bytes of the frame are digested, and the
// raw RSA check through libgcrypt.
#include <MetaScope/MetaDataParser.h>

#include "Digest.h"

#include <Bedrock/XGuard.h>
#include <Bedrock/XLog.h>

#include <cstring>
#include <optional>
#include <vector>

using Bedrock::XCleanerGuard;
using Bedrock::XIRef;
using Bedrock::XMemory;
using Bedrock::XString;

namespace MetaScope
{

namespace
{

// Digest names as cameras write them, case included.
int AlgorithmFromName(const XString& name)
{
    // An exact string match against this table picks the libgcrypt digest; any other name yields
    // GCRY_MD_NONE, which VerifySignature treats as failure.
    static const struct
    {
        const char* name;
        int algorithm;
    } kNames[] = {
        {"MD5", GCRY_MD_MD5},       {"SHA1", GCRY_MD_SHA1},   {"RMD160", GCRY_MD_RMD160},
        {"SHA256", GCRY_MD_SHA256}, {"CRC32", GCRY_MD_CRC32},
    };
    for (const auto& entry : kNames)
        if (name == entry.name)
            return entry.algorithm;
    return GCRY_MD_NONE;
}

// Offset of the first whole occurrence of a four-byte marker in [begin, end), if any.
std::optional<size_t> FindMarker(const unsigned char* begin, const unsigned char* end, const char* marker)
{
    // The loop needs at least four bytes left, and memchr scans only the start positions where a
    // whole marker still fits. When a first-byte hit fails the full compare, ++p resumes one byte
    // later. In a 10-byte range the last start tried is offset 6.
    for (const unsigned char* p = begin; end - p >= 4; ++p)
    {
        p = static_cast<const unsigned char*>(std::memchr(p, marker[0], size_t(end - p) - 3));
        if (!p)
            break;
        if (std::memcmp(p, marker, 4) == 0)
            return size_t(p - begin);
    }
    return std::nullopt;
}

struct ByteRange
{
    const unsigned char* begin;
    const unsigned char* end;
};

// The ranges go into one digest in list order, so the result is the hash of their concatenation
// and swapping them changes it.
Digest MakeDigest(int algorithm, std::initializer_list<ByteRange> ranges)
{
    Digest digest(algorithm);
    for (const ByteRange& r : ranges)
        digest.Write(r.begin, size_t(r.end - r.begin));
    digest.Finish();
    return digest;
}

// An unsigned big-endian integer as a libgcrypt number; null on failure.
gcry_mpi_t ScanUnsigned(const unsigned char* bytes, size_t length)
{
    gcry_mpi_t mpi = nullptr;
    if (gcry_mpi_scan(&mpi, GCRYMPI_FMT_USG, bytes, length, nullptr) != 0)
        return nullptr;
    return mpi;
}

// Adapters that give XCleanerGuard a release function for each libgcrypt handle type.
void ReleaseMpi(gcry_mpi_t mpi)
{
    gcry_mpi_release(mpi);
}

void ReleaseSexp(gcry_sexp_t sexp)
{
    gcry_sexp_release(sexp);
}

// Raw RSA: passes when signature^e mod n equals the digest read as an integer.
bool RsaCheck(const Digest& digest, const XMemory& signature, const XString& modulus, const XString& exponent)
{
    InitialiseGcrypt();
    // Empty key parts, an empty signature or a digest with no bytes fail before any number is
    // built.
    if (modulus.empty() || exponent.empty() || signature.empty() || !digest.GetDigest())
        return false;

    // Each MPI and S-expression goes under a guard as soon as it exists, so every early false
    // below releases what was already made.
    XCleanerGuard<gcry_mpi_t> digestValue(ScanUnsigned(digest.GetDigest(), digest.GetLength()), ReleaseMpi);
    if (!digestValue.Get())
        return false;
    gcry_sexp_t dataExpr = nullptr;
    if (gcry_sexp_build(&dataExpr, nullptr, "(%m)", digestValue.Get()) != 0)
        return false;
    XCleanerGuard<gcry_sexp_t> data(dataExpr, ReleaseSexp);

    XCleanerGuard<gcry_mpi_t> sigValue(ScanUnsigned(signature.begin(), signature.GetDataSize()), ReleaseMpi);
    if (!sigValue.Get())
        return false;
    gcry_sexp_t sigExpr = nullptr;
    if (gcry_sexp_build(&sigExpr, nullptr, "(sig-val(rsa(s %m)))", sigValue.Get()) != 0)
        return false;
    XCleanerGuard<gcry_sexp_t> sig(sigExpr, ReleaseSexp);

    // Modulus and exponent arrive as base64 text; a decode that yields no buffer fails the check.
    const XIRef<XMemory> n = modulus.FromBase64();
    const XIRef<XMemory> e = exponent.FromBase64();
    if (!n || !e)
        return false;
    XCleanerGuard<gcry_mpi_t> nValue(ScanUnsigned(n->begin(), n->GetDataSize()), ReleaseMpi);
    XCleanerGuard<gcry_mpi_t> eValue(ScanUnsigned(e->begin(), e->GetDataSize()), ReleaseMpi);
    if (!nValue.Get() || !eValue.Get())
        return false;
    gcry_sexp_t keyExpr = nullptr;
    if (gcry_sexp_build(&keyExpr, nullptr, "(public-key(rsa(n %m)(e %m)))", nValue.Get(), eValue.Get()) != 0)
        return false;
    XCleanerGuard<gcry_sexp_t> key(keyExpr, ReleaseSexp);

    // libgcrypt reports a verified signature with a zero return; any error code counts as a
    // mismatch.
    return gcry_pk_verify(sig.Get(), data.Get(), key.Get()) == 0;
}

} // namespace

bool MetaDataParser::VerifySignature(const XString& modulus, const XString& exponent) const
{
    try
    {
        // Verification needs a stored signature, a known hash name, a located security block and a
        // copy of the frame; without all of them the check returns false.
        if (_signature.empty())
            return false;
        const XIRef<XMemory> signature = _signature.FromBase64();
        if (!signature)
            return false;
        const int algorithm = AlgorithmFromName(_hashName);
        if (algorithm == GCRY_MD_NONE || _securityBlockIndex < 0 || !_frameCopy)
            return false;

        const auto& units = _mediaInfo.GetNALUnits();
        // The index may be left from an earlier frame when the host skipped Clear().
        const auto securityIndex = static_cast<size_t>(_securityBlockIndex);
        if (securityIndex >= units.size())
            return false;
        const MEDIA_PARSER::NALUnit& security = units[securityIndex];
        const unsigned char* unitBegin = security.data;
        const unsigned char* unitEnd = security.data + security.length;
        const unsigned char* frameBegin = _frameCopy->begin();
        const unsigned char* frameEnd = _frameCopy->end();

        // Each candidate is a digest over one possible signed byte layout, and the signature is
        // accepted if it verifies against any of them.
        std::vector<Digest> candidates;
        switch (_mediaInfo.GetMediaType())
        {
        // H.264 signs two spans in order. The first runs from the unit after the security block to
        // the end of the frame. The second is the security block from its VMTO marker up to, but
        // not including, its VMTA marker. With no following unit there is no signed body.
        case MEDIA_PARSER::MEDIA_TYPE_H264:
        {
            if (securityIndex + 1 >= units.size())
                return false;
            const auto container = FindMarker(unitBegin, unitEnd, "VMTO");
            if (!container)
                return false;
            const unsigned char* p = unitBegin + *container;
            const auto tag = FindMarker(p + 4, unitEnd, "VMTA");
            if (!tag)
                return false;
            // q points at the VMTA marker itself, which is searched for only after the four VMTO
            // bytes, so [p, q) holds the VMTO marker and whatever lies between the two markers.
            const unsigned char* q = p + 4 + *tag;
            candidates.push_back(MakeDigest(algorithm, {{units[securityIndex + 1].data, frameEnd}, {p, q}}));
            break;
        }
        case MEDIA_PARSER::MEDIA_TYPE_MPEG4:
        {
            const auto tag = FindMarker(unitBegin, unitEnd, "VMTA");
            if (!tag)
                return false;
            // For MPEG-4, every signed range ends four bytes before the VMTA marker.
            const unsigned char* t = unitBegin + *tag;
            // A user-data segment's marker lies at least four bytes into the frame (behind its
            // start code), so t - 4 stays inside the frame copy.
            if (t - frameBegin < 4)
                return false;
            // Only the first unit of type 0xB6 is used. Its range starts three bytes before the
            // unit's data and is added only when that start lies before the end.
            for (const MEDIA_PARSER::NALUnit& unit : units)
            {
                if (unit.type != 0xB6)
                    continue;
                const unsigned char* s = unit.data - 3;
                if (s < t - 4)
                    candidates.push_back(MakeDigest(algorithm, {{s, t - 4}}));
                break;
            }
            // The frame from its first byte to the same end is always added last, so it is tried
            // after the 0xB6-based range.
            candidates.push_back(MakeDigest(algorithm, {{frameBegin, t - 4}}));
            break;
        }
        default:
            // Media types other than H.264 and MPEG-4 are logged and never verify.
            Bedrock::XLog::Write(Bedrock::X_DEFAULT_MODULE, 4, __LINE__, __FILE__, "Unexpected media type: %d",
                                 static_cast<int>(_mediaInfo.GetMediaType()));
            return false;
        }

        // Candidates are checked in the order they were added, stopping at the first that passes.
        for (const Digest& candidate : candidates)
            if (RsaCheck(candidate, *signature, modulus, exponent))
                return true;
        return false;
    }
    catch (...)
    {
        // Verification reports every failure, allocation included, as false.
        return false;
    }
}

} // namespace MetaScope
