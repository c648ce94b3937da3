#pragma once
/* The package information a package module hands its host: plain C, so that any compiler's
 * module can be read. A package exports three functions with C linkage:
 *
 *   int Initialize(void);           runs the units' initialization; 0 when it succeeded
 *   void Finalize(void);            runs their finalization, in the reverse order
 *   const TPackageInfoTable* GetPackageInfoTable(void);
 *
 * The table and everything it points to are the module's and live as long as it is loaded.
 * A host reads only tables whose Version it knows; a new layout gets a new Version. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Version 2 added the variables; a version 1 table ends after ResourceCount. */
#define BARCD_PACKAGE_INFO_VERSION 2u

/* Unit flags. */
#define BARCD_UNIT_EXPLICIT 1u     /* listed in the package's contents: its registration unit */
#define BARCD_UNIT_IMPLICIT 2u     /* brought in through a unit that uses it */
#define BARCD_UNIT_STARTUP 4u      /* the module's start-up unit */

/* Resource types. */
#define BARCD_RESOURCE_RCDATA "RCDATA"   /* bytes; "DESCRIPTION" is UTF-16LE text ending in NUL */
#define BARCD_RESOURCE_BITMAP "BITMAP"   /* a device-independent bitmap: a BMP file without its
                                            14-byte file header */
#define BARCD_RESOURCE_VERSION "VERSION" /* a version-information block, named "1" */

typedef void (*TPackageRegisterProc)(void);

typedef struct TPackageUnitEntry {
    const char* Name;
    uint32_t Flags;                 /* BARCD_UNIT_* */
    TPackageRegisterProc Register;  /* the unit's registration routine, or NULL */
} TPackageUnitEntry;

typedef struct TPackageResourceEntry {
    const char* Type;  /* BARCD_RESOURCE_* */
    const char* Name;  /* upper case */
    const unsigned char* Data;
    size_t Size;
} TPackageResourceEntry;

/* A unit variable the module exports by name, so that programs built against the package
 * can link to it and hosts find it without linking. */
typedef struct TPackageVariableEntry {
    const char* Unit;    /* the unit that declares it */
    const char* Name;    /* its name in the unit */
    const char* Type;    /* its type, as the unit's header spells it */
    const char* Symbol;  /* the name the module exports it under */
    void* Address;       /* the variable the package's code uses */
} TPackageVariableEntry;

typedef struct TPackageInfoTable {
    uint32_t Version;  /* BARCD_PACKAGE_INFO_VERSION */
    uint32_t Size;     /* sizeof(TPackageInfoTable) */
    const char* Description;  /* UTF-8, the same text as the DESCRIPTION resource */
    /* In initialization order: a unit after the units it uses. */
    const TPackageUnitEntry* Units;
    uint32_t UnitCount;
    /* The platform packages it needs, by name. */
    const char* const* Requires;
    uint32_t RequireCount;
    const TPackageResourceEntry* Resources;
    uint32_t ResourceCount;
    /* Since version 2. */
    const TPackageVariableEntry* Variables;
    uint32_t VariableCount;
} TPackageInfoTable;

typedef int (*TPackageInitializeProc)(void);
typedef void (*TPackageFinalizeProc)(void);
typedef const TPackageInfoTable* (*TGetPackageInfoTableProc)(void);

#ifdef __cplusplus
}
#endif
