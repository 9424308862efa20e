/* A read module for the tests, written against vestan9_module.h alone. It
 * reads a path file of lines "type x y z [feed]" (type 0 rapid, 1 line),
 * one record per line, the line's number with it. Compile definitions make
 * its variants: UNDERSCORE (entries named with a leading "_", only SUFFIX,
 * KIND and PATH), NO_PATH, INIT_RESULT, TWO_ENDINGS (".abc;.ABD"), LONG_SUFFIX (an ending
 * without its terminator in 10 bytes), BAD_COUNTS (negative colour and
 * record counts), DATA_ENTRY (VSREADSUFFIX a variable, not a function). */
#include <stdio.h>
#include <string.h>

#include "vestan9_module.h"

#ifdef UNDERSCORE
#define ENTRY(name) _##name
#else
#define ENTRY(name) name
#endif
#define EXPORT __attribute__((visibility("default")))

#ifdef TWO_ENDINGS
#define SUFFIX_TEXT ".abc;.ABD"
#else
#define SUFFIX_TEXT ".vsp"
#endif
#ifndef INIT_RESULT
#define INIT_RESULT 1
#endif

static FILE* program;
static int line_number;

#ifdef DATA_ENTRY
EXPORT void (*ENTRY(VSREADSUFFIX))(char*) = 0;
#else
EXPORT void ENTRY(VSREADSUFFIX)(char suffix[VS_SUFFIX_BYTES]) {
#ifdef LONG_SUFFIX
  memcpy(suffix, ".abcdefghijk", 12); /* no terminator within 10 bytes */
#else
  strcpy(suffix, SUFFIX_TEXT);
#endif
}
#endif

EXPORT void ENTRY(VSREADKIND)(const VsEnglishMode* english, char name[VS_NAME_BYTES]) {
  strcpy(name, *english ? "Test path" : "テスト経路");
}


#ifndef NO_PATH
EXPORT int32_t ENTRY(VSREADPATH)(VsPathRecord* record) {
  char text[256];
  record->delivered = 0;
  if (program == NULL) return 0;
  while (fgets(text, sizeof text, program) != NULL) {
    int type = 0;
    double x = 0, y = 0, z = 0, feed = 0;
    ++line_number;
    const int read = sscanf(text, "%d %lf %lf %lf %lf", &type, &x, &y, &z, &feed);
    if (read < 4) continue;
    record->lineNumber = line_number;
    record->type = type;
    record->kind = 17;
    record->feed = feed;
    record->end[0] = x;
    record->end[1] = y;
    record->end[2] = z;
    record->end[3] = 0;
    record->end[4] = 0;
    record->toolAxis[0] = 0;
    record->toolAxis[1] = 0;
    record->toolAxis[2] = 1;
    record->delivered = 1;
    return 1;
  }
  return 0;
}
#endif

#ifndef UNDERSCORE
EXPORT void VSREADINIT(int32_t* result) { *result = INIT_RESULT; }

EXPORT void VSREADPATHCOLOR(int32_t* count, VsColour colours[VS_PATH_COLOURS]) {
#ifdef BAD_COUNTS
  *count = -1;
#else
  *count = 2;
  colours[0] = 0x0000ff; /* red */
  colours[1] = 0x00ff00;
#endif
}

EXPORT void VSREADTOTALBLOCK(const char* path, int64_t* count) {
#ifdef BAD_COUNTS
  (void)path;
  *count = -5;
#else
  char text[256];
  FILE* file = fopen(path, "r");
  *count = 0;
  if (file == NULL) return;
  while (fgets(text, sizeof text, file) != NULL) ++*count;
  fclose(file);
#endif
}

EXPORT void VSREADOPEN(const char* path) {
  if (program != NULL) fclose(program);
  program = fopen(path, "r");
  line_number = 0;
}

EXPORT void VSREADCLOSE(void) {
  if (program != NULL) fclose(program);
  program = NULL;
}

EXPORT void VSREADFREE(void) { VSREADCLOSE(); }
#endif
