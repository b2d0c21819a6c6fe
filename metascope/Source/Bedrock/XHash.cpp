// The table instantiated for the system's own use, compiled into and exported from
// libMetaScope.
#include <Bedrock/XHash.h>

namespace Bedrock
{

template class X_SYS_INSTANTIATION XHash<XString>;

} // namespace Bedrock
