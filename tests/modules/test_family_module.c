/* Modules of the other families for the tests, written against
 * vestan9_module.h alone; one compile definition picks the family:
 * FAMILY_SIM (INCOMPLETE: without CUTWORK), FAMILY_LOAD, FAMILY_MOD,
 * FAMILY_SAVE, FAMILY_NCCOM, FAMILY_EDITOR, FAMILY_SYNC. Each records the
 * entries called, which TESTCALLS hands to the test. */
#include <stdio.h>
#include <string.h>

#include "vestan9_module.h"

#define EXPORT __attribute__((visibility("default")))

static char calls[1024];

static void called(const char* what) {
  if (strlen(calls) + strlen(what) + 2 < sizeof calls) {
    strcat(calls, what);
    strcat(calls, ";");
  }
}

EXPORT const char* TESTCALLS(void) { return calls; }

__attribute__((unused)) static void name_of(const VsEnglishMode* english, char* out, const char* en, const char* ja) {
  strcpy(out, *english ? en : ja);
}

#ifdef FAMILY_SIM
EXPORT void VSSIMMENUITEM(const VsEnglishMode* english, char text[VS_NAME_BYTES]) {
  called("MENUITEM");
  name_of(english, text, "Test simulation", "テスト");
}
EXPORT void VSSIMINIT(int32_t* result) { called("INIT"); *result = 1; }
EXPORT void VSSIMGETWORK(void) { called("GETWORK"); }
#ifndef INCOMPLETE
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
EXPORT void VSLOADGETWORKSIZE(void) { called("GETWORKSIZE"); }
EXPORT void VSLOADLOADWORK(void) { called("LOADWORK"); }
EXPORT void VSLOADFREE(void) { called("FREE"); }
#endif

#ifdef FAMILY_MOD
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
  const char* at = strstr(text, "(BALL D");
  double diameter = 0;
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
  snprintf(program, sizeof program, "%s", text);
  called(program);
}
EXPORT void VSEDITORFINDWINDOW(const char* path, int32_t* found) {
  (void)path;
  called("FINDWINDOW");
  *found = 1;
}
EXPORT void VSEDITORJUMP(int32_t* line, int32_t again, int32_t extra) {
  char text[64];
  (void)again;
  snprintf(text, sizeof text, "JUMP %d %d", *line, extra);
  called(text);
}
#endif

#ifdef FAMILY_SYNC
EXPORT void VSSYNCINIT(int32_t* result) { called("INIT"); *result = 1; }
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
  snprintf(text, sizeof text, "PUT %g %g", dGeometry[0], workOffsets[1][2]);
  called(text);
  *result = 1;
}
EXPORT void VSSYNCFREE(void) { called("FREE"); }
#endif
