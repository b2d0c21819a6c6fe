#ifndef METASCOPE_METADATAPARSER_H
#define METASCOPE_METADATAPARSER_H

#include <Bedrock/XExport.h>
#include <Bedrock/XIRef.h>
#include <Bedrock/XMemory.h>
#include <Bedrock/XRef.h>
#include <Bedrock/XString.h>
#include <MetaScope/DrawingData.h>
#include <MetaScope/MediaInfo.h>
#include <MetaScope/MotionData.h>

#include <ctime>

#if defined(_WIN32)
#    include <winsock2.h> // timeval
#else
#    include <sys/time.h>
#endif

namespace MetaScope
{

// Finds and decodes the camera metadata of one compressed frame (H.264 byte stream or
// MPEG-4 Part 2) and verifies the frame's signature.
//
// Typical use, once per frame: Clear(), SetData(frame, length), then the Has/Get calls
// and VerifySignature. One instance is used from one thread at a time.
class METASCOPE_API MetaDataParser
{
public:
    enum SectionId : unsigned int
    {
        TIMESTAMP_SECTION_ID = 640,
        SECURITY_SECTION_ID = 650,
        MOTION_SECTION_ID = 760,
        DRAWING_SECTION_ID = 1460,
    };

    MetaDataParser();
    ~MetaDataParser();
    MetaDataParser(const MetaDataParser&) = delete;
    MetaDataParser& operator=(const MetaDataParser&) = delete;

    // Copies and parses the frame. Sections, the security block index and the
    // hash/signature texts found earlier stay until replaced: call Clear() between frames.
    // The media description is reset as soon as the previous frame copy is released and
    // replaced only by a successful parse. Throws MetaScopeException on malformed input.
    void SetData(const unsigned char* data, unsigned int length);
    void Clear();

    bool HasTimestamp() const { return _timestamp.IsValid(); }
    bool HasMotionData() const { return _motion.IsValid(); }
    bool HasDrawingPrimitives() const { return _drawing.IsValid(); }
    bool HasSignature() const { return !_signature.empty(); }
    // The "HASH=" and "SIG=" values of the last accepted security section.
    const Bedrock::XString& GetHashName() const { return _hashName; }
    const Bedrock::XString& GetSignatureText() const { return _signature; }

    // Decodes the timestamp section; any output pointer may be null. Offsets are reported
    // sign-extended (-60 reads back as 4294967236). With applyOffsets the seconds are
    // moved by (B - A) minutes. Without a timestamp section, or with a payload shorter than
    // 12 bytes, every requested output is zero (tv 0.0, the offsets 0, brokenDown
    // 1970-01-01 00:00:00).
    void GetTimestamp(bool applyOffsets, timeval* tv, tm* brokenDown, unsigned int* outB, unsigned int* outA) const;

    // Decoded sections; an empty reference when the section is absent.
    Bedrock::XRef<MotionData> GetMotionData() const;
    Bedrock::XRef<DrawingData> GetDrawingData() const;
    // Deep copies of the stored payloads; null when the section is absent.
    Bedrock::XIRef<Bedrock::XMemory> GetMotionDataRaw() const;
    Bedrock::XIRef<Bedrock::XMemory> GetDrawingDataRaw() const;

    // The description of the last successfully parsed frame (a default description after
    // Clear or after a SetData whose media parse did not succeed).
    const MEDIA_PARSER::MediaInfo& GetMediaInfo() const { return _mediaInfo; }

    // Checks the frame's RSA signature against the host's public key, each given as the
    // Base64 text of an unsigned big-endian integer. False on any failure; never throws.
    //
    // The check is what cameras produce: raw RSA (no padding, no digest identifier) over
    // an MD5, SHA-1, RIPEMD-160, SHA-256 or CRC-32 digest. A CRC-32 or MD5 signature does
    // not protect against deliberate tampering; treat it as an integrity check only.
    bool VerifySignature(const Bedrock::XString& modulus, const Bedrock::XString& exponent) const;

private:
    void ScanUserData(const unsigned char* block, unsigned int n, unsigned int index);
    void ParseContainer(const unsigned char* p, unsigned int remaining);
    void ParseSecurity(const unsigned char* block, unsigned int n, unsigned int p);
    void StoreSection(unsigned int id, const unsigned char* payload, unsigned int length);

    Bedrock::XIRef<Bedrock::XMemory> _frameCopy;
    Bedrock::XIRef<Bedrock::XMemory> _timestamp;
    Bedrock::XIRef<Bedrock::XMemory> _motion;
    Bedrock::XIRef<Bedrock::XMemory> _drawing;
    MEDIA_PARSER::MediaInfo _mediaInfo;
    int _securityBlockIndex = -1;
    Bedrock::XString _hashName;
    Bedrock::XString _signature;
};

} // namespace MetaScope

#endif
