#ifndef BEDROCK_XEXPORT_H
#define BEDROCK_XEXPORT_H

// Export annotations.
//
// BEDROCK_API    a class or function that lives in the base library (libBedrock).
// METASCOPE_API  a class or function that lives in libMetaScope.
// X_SPLIT_CLASS  a class whose members are split between the two libraries; its
//                members carry X_LIB (base library half) or X_SYS (MetaScope half).
//                On ELF the class itself is made visible so its type information is
//                unique across libraries; on Windows each member is exported on its own.

#if defined(_WIN32)
#    define X_DLL_EXPORT __declspec(dllexport)
#    define X_DLL_IMPORT __declspec(dllimport)
#    define X_VISIBLE
#else
#    define X_DLL_EXPORT __attribute__((visibility("default")))
#    define X_DLL_IMPORT __attribute__((visibility("default")))
#    define X_VISIBLE __attribute__((visibility("default")))
#endif

#if defined(BEDROCK_BUILDING)
#    define BEDROCK_API X_DLL_EXPORT
#else
#    define BEDROCK_API X_DLL_IMPORT
#endif

#if defined(METASCOPE_BUILDING)
#    define METASCOPE_API X_DLL_EXPORT
#else
#    define METASCOPE_API X_DLL_IMPORT
#endif

#define X_SPLIT_CLASS X_VISIBLE
#if defined(_WIN32)
#    define X_LIB BEDROCK_API
#    define X_SYS METASCOPE_API
#else
#    define X_LIB
#    define X_SYS
#endif

#endif
