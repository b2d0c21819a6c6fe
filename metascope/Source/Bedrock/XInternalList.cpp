// The list instantiated for the system's own use (the keys of XHash<XString>),
// compiled into and exported from libMetaScope.
#include <Bedrock/XInternalList.h>

namespace Bedrock
{

template class X_SYS_INSTANTIATION IXIterate<XString>;
template class X_SYS_INSTANTIATION XInternalList<XString>;

} // namespace Bedrock
