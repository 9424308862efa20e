/* Modules of the other families for the tests, written against
 * vestan9_module.h alone; one compile definition picks the family:
 * FAMILY_SIM (INCOMPLETE: without CUTWORK), FAMILY_LOAD, FAMILY_MOD,
 * FAMILY_SAVE, FAMILY_NCCOM, FAMILY_EDITOR, FAMILY_SYNC. Each records the
 * entries called, which TESTCALLS hands to the test. */
#include <stdio.h>
#include <string.h>

#include "vestan9_module.h"

/* Marks each entry with default visibility, so it stays exported from the shared object even when
   the build hides symbols by default. */
#define EXPORT __attribute__((visibility("default")))

/* The log of entries called, each name followed by ";", in call order. Being static it starts
   empty, and nothing here clears it. */
static char calls[1024];

/* Appends only while the name, its ";" and the terminator stay under the buffer size. A name that
   would not fit is dropped whole, never cut: with 1000 bytes used, "GETWORK" gives 1000 + 7 + 2 =
   1009 < 1024 and is appended. */
static void called(const char* what) {
  if (strlen(calls) + strlen(what) + 2 < sizeof calls) {
    strcat(calls, what);
    strcat(calls, ";");
  }
}

/* Hands out the live buffer, not a copy, so later calls change what a test already holding the
   pointer reads. */
EXPORT const char* TESTCALLS(void) { return calls; }

/* Picks the English text when the mode is nonzero and the other text otherwise. It is marked
   unused because some families (NCCOM, EDITOR, SYNC) never call it. */
__attribute__((unused)) static void name_of(const VsEnglishMode* english, char* out, const char* en, const char* ja) {
  strcpy(out, *english ? en : ja);
}

#ifdef FAMILY_SIM
EXPORT void VSSIMMENUITEM(const VsEnglishMode* english, char text[VS_NAME_BYTES]) {
  called("MENUITEM");
  name_of(english, text, "Test simulation", "テスト");
}
/* Always reports success, so a host goes on to the later entries. */
EXPORT void VSSIMINIT(int32_t* result) { called("INIT"); *result = 1; }
EXPORT void VSSIMGETWORK(void) { called("GETWORK"); }
#ifndef INCOMPLETE
/* Present only without INCOMPLETE, so that build of the simulation family lacks this one entry. */
EXPORT void VSSIMCUTWORK(void) { called("CUTWORK"); }
#endif
EXPORT void VSSIMFREE(void) { called("FREE"); }
#endif

#ifdef FAMILY_LOAD
EXPORT void VSLOADSUFFIX(char suffix[VS_SUFFIX_BYTES]) { called("SUFFIX"); strcpy(suffix, ".tlw"); }
EXPORT void VSLOADKIND(const VsEnglishMode* english, char name[VS_NAME_BYTES]) {
  called("KIND");
  name_of(english, name, "Test work", "テスト形状");
}
/* A ".tlw" file: one box a line, "x0 y0 z0 x1 y1 z1" (its two corners),
 * at most 16; twelve triangles a box. A file without a box is refused. */
#define MAX_BOXES 16
/* Lines that do not yield all six numbers are skipped and not counted. A file that cannot be
   opened gives 0 boxes, and reading stops after MAX_BOXES boxes even if more lines follow. */
static int read_boxes(const char* path, double boxes[MAX_BOXES][6]) {
  char text[256];
  int count = 0;
  FILE* file = fopen(path, "r");
  if (file == NULL) return 0;
  while (count < MAX_BOXES && fgets(text, sizeof text, file) != NULL) {
    double* b = boxes[count];
    if (sscanf(text, "%lf %lf %lf %lf %lf %lf", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) == 6)
      ++count;
  }
  fclose(file);
  return count;
}
/* The faces by their corners (bit 0 the X side, 1 Y, 2 Z), counter-clockwise
 * seen from outside. */
static const int box_faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
/* Each bit of the corner number picks the far coordinate of its axis: at = 5 (bits 0 and 2) gives
   (x1, y0, z1). */
static void corner(const double* b, int at, double* out) {
  out[0] = b[(at & 1) ? 3 : 0];
  out[1] = b[(at & 2) ? 4 : 1];
  out[2] = b[(at & 4) ? 5 : 2];
}
/* Reports 12 facets per box and success only when at least one box was read. */
EXPORT void VSLOADGETWORKSIZE(const char* path, int64_t* count, int32_t* result) {
  double boxes[MAX_BOXES][6];
  called("GETWORKSIZE");
  *count = 12 * read_boxes(path, boxes);
  *result = *count > 0;
}
/* Rereads the file itself and fills nothing unless the caller's count equals 12 per box, so a file
   that changed since GETWORKSIZE gives result 0. */
EXPORT void VSLOADLOADWORK(const char* path, VsFacet* facets, int64_t count, int32_t* result) {
  double boxes[MAX_BOXES][6];
  const int n = read_boxes(path, boxes);
  called("LOADWORK");
  *result = 0;
  if (count != 12 * n) return;
  for (int b = 0; b < n; ++b)
    for (int f = 0; f < 6; ++f) {
      const int* q = box_faces[f];
      /* Box b's face f fills triangles 12b + 2f and 12b + 2f + 1. */
      VsFacet* t = &facets[12 * b + 2 * f];
      /* The face is split along its corners 0 and 2: the first triangle takes corners 0, 1, 2 and
         the second 0, 2, 3, so both keep the face's winding. */
      corner(boxes[b], q[0], t[0].vertex[0]);
      corner(boxes[b], q[1], t[0].vertex[1]);
      corner(boxes[b], q[2], t[0].vertex[2]);
      corner(boxes[b], q[0], t[1].vertex[0]);
      corner(boxes[b], q[2], t[1].vertex[1]);
      corner(boxes[b], q[3], t[1].vertex[2]);
    }
  *result = 1;
}
EXPORT void VSLOADFREE(void) { called("FREE"); }
#endif

#ifdef FAMILY_MOD
/* The modifier family's entries carry a leading underscore in their names. */
EXPORT void _VSMODMENUITEM(const VsEnglishMode* english, char text[VS_NAME_BYTES]) {
  called("MENUITEM");
  name_of(english, text, "Test modifier", "テスト修正");
}
EXPORT void _VSMODMODWORK(void) { called("MODWORK"); }
EXPORT void _VSMODFREE(void) { called("FREE"); }
#endif

#ifdef FAMILY_SAVE
EXPORT void VSSAVESUFFIX(char suffix[VS_SUFFIX_BYTES]) { called("SUFFIX"); strcpy(suffix, ".tsw"); }
EXPORT void VSSAVEINIT(int32_t* result) { called("INIT"); *result = 1; }
EXPORT void VSSAVEKIND(const VsEnglishMode* english, char name[VS_NAME_BYTES]) {
  called("KIND");
  name_of(english, name, "Test save", "テスト保存");
}
EXPORT void VSSAVESAVEWORK(void) { called("SAVEWORK"); }
EXPORT void VSSAVEFREE(void) { called("FREE"); }
#endif

#ifdef FAMILY_NCCOM
/* "(BALL D<n>)" in a line defines a ball end mill of that diameter. */
static void tool_from(const char* text, VsTool* tool, char* name, int32_t* state) {
  /* When there is no match, the tool, name and state are left as the caller had them. */
  const char* at = strstr(text, "(BALL D");
  double diameter = 0;
  /* Skips the seven characters of "(BALL D": "(BALL D6.35)" gives diameter 6.35, name "BALL 6.35"
     and state 1. */
  if (at == NULL || sscanf(at + 7, "%lf", &diameter) != 1) return;
  tool->kind = 1;
  tool->diameter = (float)diameter;
  snprintf(name, VS_TOOL_NAME_BYTES, "BALL %g", diameter);
  *state = 1;
}
EXPORT void VSNCCOMINIT(int32_t* result) { called("INIT"); *result = 1; }
EXPORT void VSNCCOMTOOL(const char* line, VsTool* tool, char name[VS_TOOL_NAME_BYTES],
                        int32_t* state) {
  called("TOOL");
  tool_from(line, tool, name, state);
}
/* Reads lines only while the state is not positive, so the caller must start it at zero or below.
   The first ball line found wins, and a missing file leaves everything untouched. */
EXPORT void VSNCCOMTOOLF(const char* path, VsTool* tool, char name[VS_TOOL_NAME_BYTES],
                         int32_t* state) {
  char text[256];
  FILE* file = fopen(path, "r");
  called("TOOLF");
  if (file == NULL) return;
  while (*state <= 0 && fgets(text, sizeof text, file) != NULL) tool_from(text, tool, name, state);
  fclose(file);
}
EXPORT void VSNCCOMFREE(void) { called("FREE"); }
#endif

#ifdef FAMILY_EDITOR
static char program[VS_EDITOR_TEXT_BYTES];
EXPORT void VSEDITOREXECPROGRAM(const char text[VS_EDITOR_TEXT_BYTES]) {
  called("EXECPROGRAM");
  /* Keeps a possibly shortened copy of the text and logs that copy as an entry of its own after
     "EXECPROGRAM". */
  snprintf(program, sizeof program, "%s", text);
  called(program);
}
EXPORT void VSEDITORFINDWINDOW(const char* path, int32_t* found) {
  (void)path;
  called("FINDWINDOW");
  *found = 1;
}
/* Logs the line number and the extra value. The second argument is ignored. */
EXPORT void VSEDITORJUMP(int32_t* line, int32_t again, int32_t extra) {
  char text[64];
  (void)again;
  snprintf(text, sizeof text, "JUMP %d %d", *line, extra);
  called(text);
}
#endif

#ifdef FAMILY_SYNC
EXPORT void VSSYNCINIT(int32_t* result) { called("INIT"); *result = 1; }
/* Serves only the exact machine name, compared case-sensitively. */
EXPORT void VSSYNCGETNAME(const char name[VS_MACHINE_NAME_BYTES], int32_t* serves) {
  called("GETNAME");
  *serves = strcmp(name, "OGUMA") == 0;
}
EXPORT void VSSYNCGET(float dGeometry[VS_OFFSET_NUMBERS], float dWear[VS_OFFSET_NUMBERS],
                      float hGeometry[VS_OFFSET_NUMBERS], float hWear[VS_OFFSET_NUMBERS],
                      double workOffsets[VS_WORK_OFFSETS][5], int32_t* result) {
  (void)dWear;
  (void)hWear;
  called("GET");
  /* Writes only these three slots and leaves every other value as the caller passed it. */
  dGeometry[0] = 5.5f;  /* D1 */
  hGeometry[1] = 120.0f; /* H2 */
  workOffsets[1][2] = -30.0; /* G54 Z */
  *result = 1;
}
EXPORT void VSSYNCPUT(float dGeometry[VS_OFFSET_NUMBERS], float dWear[VS_OFFSET_NUMBERS],
                      float hGeometry[VS_OFFSET_NUMBERS], float hWear[VS_OFFSET_NUMBERS],
                      double workOffsets[VS_WORK_OFFSETS][5], int32_t* result) {
  char text[64];
  (void)dWear;
  (void)hGeometry;
  (void)hWear;
  /* With the values GET writes, this logs "PUT 5.5 -30". */
  snprintf(text, sizeof text, "PUT %g %g", dGeometry[0], workOffsets[1][2]);
  called(text);
  *result = 1;
}
EXPORT void VSSYNCFREE(void) { called("FREE"); }
#endif
