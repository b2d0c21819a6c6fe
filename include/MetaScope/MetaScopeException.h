/*
 * Declares the exception the metadata library throws; MetaDataParser::SetData and
 * MotionData::SetData document it for malformed input. It derives from Bedrock::XException, adds
 * no state and only mirrors the base's constructors.
 */
#ifndef METASCOPE_METASCOPEEXCEPTION_H
#define METASCOPE_METASCOPEEXCEPTION_H

#include <Bedrock/XException.h>
#include <Bedrock/XExport.h>
#include <Bedrock/XString.h>

namespace MetaScope
{

// The exception of the metadata library; carries nothing beyond XException.
class METASCOPE_API MetaScopeException : public Bedrock::XException
{
public:
    MetaScopeException();
    explicit MetaScopeException(const char* format, ...);
    explicit MetaScopeException(const Bedrock::XString& msg);
    MetaScopeException(const MetaScopeException& other);
    MetaScopeException& operator=(const MetaScopeException& other);
    ~MetaScopeException() override;
};

} // namespace MetaScope

#endif
