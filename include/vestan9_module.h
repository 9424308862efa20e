/* vestan9_module.h: what a VESTAN9 plug-in module exports.
 *
 * A module is a shared object placed in the program's folder under one of
 * the names the program tries ("vsread.so", "vsread1.so" ... see the
 * families below). Its entries are plain C functions named "VS", the family
 * and the operation in upper case; the program looks each up as written and
 * then with a leading "_". Every pointer the program hands over points to
 * storage the program owns, of the size given here: a module writes within
 * it and never keeps the pointer past the call. Texts are NUL-terminated
 * within their buffers; a text that fills its buffer without a NUL, a count
 * out of its range or a number that is not finite is refused.
 *
 * A module runs inside the program's process: a module that crashes or
 * writes past a buffer takes the program with it.
 *
 * Build a module against this header alone, e.g.
 *   cc -shared -fPIC -o vsread.so my_reader.c
 */
#ifndef VESTAN9_MODULE_H
#define VESTAN9_MODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Buffer sizes, terminator included. */
#define VS_SUFFIX_BYTES 10       /* ".ABC" or ".ABC;.DEF" */
#define VS_NAME_BYTES 50         /* a format's name, a menu text */
#define VS_PATH_COLOURS 10       /* colours of a read module's paths */
#define VS_TOOL_NAME_BYTES 96    /* a tool's name */
#define VS_EDITOR_TEXT_BYTES 256 /* the editor's program and argument pattern */
#define VS_MACHINE_NAME_BYTES 256
#define VS_OFFSET_NUMBERS 999      /* D and H offsets handed over: numbers 1-999 */
#define VS_WORK_OFFSETS 201        /* external offset, G54-G59, extended 7-200 */

/* The language flag: non-zero for English texts, 0 for Japanese. */
typedef int32_t VsEnglishMode;

/* A colour: 0x00BBGGRR, red in the low byte. */
typedef uint32_t VsColour;

/* A tool as a module defines it. kind is the tool table's cutter kind, or
 * 1100 (flat end mill taking both extraRadii), 1000 (flat, the first) or a
 * kind + 100 (that kind, the second). shapeValues are read for kind 7 only. */
typedef struct VsTool {
  int32_t kind;
  float diameter;
  float cornerRadius;       /* the first radius */
  float lowerCornerRadius;  /* the second radius */
  float cornerCentreRadius; /* the flat radius */
  float tipHeight;
  float bottomAngle; /* degrees */
  float taperAngle;  /* degrees */
  float taperWidth;
  float bladeWidth;
  float neckDiameter;
  float cuttingLength;
  double extraRadii[2];
  double shapeValues[3];
  int32_t magazineOrder; /* 0: none */
} VsTool;

/* The tool's stepped shank and its length; extra[] for kind 3. */
typedef struct VsToolLength {
  int32_t kind;
  float protrusionLength;
  float neckLength;
  float transitionLength;
  float neckAngle;
  float shankAngle;
  float shankDiameter;
  float neckDiameter; /* -1: not given */
  float value;
  float extra[2];
} VsToolLength;

/* The holder as steps of diameter and length (stepCount 0-10). */
typedef struct VsArbor {
  int32_t form; /* 0 pairs, 1 pairs (second form), 2 triples */
  int32_t stepCount;
  float stepDiameter[11];
  float stepLength[10];
  int32_t stepFlag[10];
} VsArbor;

/* One path record of a read module. type: 0 rapid, 1 line, 2 arc CW,
 * 3 arc CCW; 1000 and above a tool change. kind: the plane, 17, 18 or 19.
 * end: X, Y, Z and the two rotary axes. Set delivered non-zero when a record
 * was written; leave it 0 at the end of the program. */
typedef struct VsPathRecord {
  int32_t lineNumber; /* 0: none */
  int32_t type;
  int32_t kind;
  double feed;
  double end[5];
  double centre[3];
  double toolAxis[3];
  int32_t delivered;
} VsPathRecord;

/* --- read family: "vsread", "vsread1", "vsread2", "vsread3" (three used).
 * Counts with VSREADSUFFIX, VSREADKIND and VSREADPATH or VSREADPATHIJK. */
typedef void (*VsReadSuffix)(char suffix[VS_SUFFIX_BYTES]);
typedef void (*VsReadInit)(int32_t* result); /* 0: do not load me */
typedef void (*VsReadKind)(const VsEnglishMode* english, char name[VS_NAME_BYTES]);
typedef void (*VsReadPathColor)(int32_t* count, VsColour colours[VS_PATH_COLOURS]);
/* The number of path records of the program, for the progress (>= 0). */
typedef void (*VsReadTotalBlock)(const char* programPath, int64_t* count);
typedef void (*VsReadOpen)(const char* programPath);
typedef void (*VsReadTool)(VsTool* tool, char name[VS_TOOL_NAME_BYTES]);
typedef void (*VsReadToolLen)(VsToolLength* length);
typedef void (*VsReadArbor)(VsArbor* arbor);
typedef void (*VsReadStartPoint)(double start[5]);
typedef int32_t (*VsReadPath)(VsPathRecord* record);
/* The IJK form: kind is taken as 17 whatever the module writes. */
typedef int32_t (*VsReadPathIjk)(VsPathRecord* record);
typedef void (*VsReadClose)(void);
typedef void (*VsReadFree)(void);

/* --- simulation family: "vssim" ... "vssim3". Counts with VSSIMMENUITEM,
 * VSSIMGETWORK and VSSIMCUTWORK. Only MENUITEM, INIT and FREE are called. */
typedef void (*VsSimMenuItem)(const VsEnglishMode* english, char text[VS_NAME_BYTES]);
typedef void (*VsSimInit)(int32_t* result);
typedef void (*VsSimFree)(void);

/* --- load family: "vsload" ... "vsload3". Counts with VSLOADSUFFIX,
 * VSLOADKIND, VSLOADGETWORKSIZE and VSLOADLOADWORK. A workpiece file whose
 * ending the module names (opened from the Work menu, dropped on the
 * window, or named on the command line) is read through it as a closed
 * surface of triangles, which the program lays on its grid as it lays an
 * STL file's: GETWORKSIZE tells how many triangles the file makes, then
 * LOADWORK fills exactly that many. A result of 0 refuses the file (the
 * workpiece stays as it was). PARAMETER and STARTPOINT are not called. */
#define VS_MAX_WORK_FACETS 20000000 /* the most triangles a model may have */
typedef struct VsFacet {
  double vertex[3][3]; /* X, Y, Z of each corner, counter-clockwise seen from outside */
} VsFacet;
typedef void (*VsLoadSuffix)(char suffix[VS_SUFFIX_BYTES]);
typedef void (*VsLoadInit)(int32_t* result);
typedef void (*VsLoadKind)(const VsEnglishMode* english, char name[VS_NAME_BYTES]);
typedef void (*VsLoadGetWorkSize)(const char* path, int64_t* facetCount, int32_t* result);
typedef void (*VsLoadLoadWork)(const char* path, VsFacet* facets, int64_t facetCount,
                               int32_t* result);
typedef void (*VsLoadFree)(void);

/* --- modify family: "vsmod" ... "vsmod3". Counts with VSMODMENUITEM and
 * VSMODMODWORK. Only MENUITEM, INIT and FREE are called. */
typedef void (*VsModMenuItem)(const VsEnglishMode* english, char text[VS_NAME_BYTES]);
typedef void (*VsModInit)(int32_t* result);
typedef void (*VsModFree)(void);

/* --- save family: "vssave" ... "vssave3". Counts with VSSAVESUFFIX,
 * VSSAVEKIND and VSSAVESAVEWORK. Only SUFFIX, INIT, KIND and FREE are
 * called. */
typedef void (*VsSaveSuffix)(char suffix[VS_SUFFIX_BYTES]);
typedef void (*VsSaveInit)(int32_t* result);
typedef void (*VsSaveKind)(const VsEnglishMode* english, char name[VS_NAME_BYTES]);
typedef void (*VsSaveFree)(void);

/* --- NC comment module: "vsnccom". Counts with VSNCCOMTOOL or VSNCCOMTOOLF.
 * The plain entries get one NC line, the F entries the NC program's path.
 * state: above 0 when the fields were set, 2 to be called no more in this
 * run. */
typedef void (*VsNcComInit)(int32_t* result);
typedef void (*VsNcComTool)(const char* text, VsTool* tool, char name[VS_TOOL_NAME_BYTES],
                            int32_t* state);
typedef void (*VsNcComToolLen)(const char* text, VsToolLength* length, int32_t* state);
typedef void (*VsNcComArbor)(const char* text, VsArbor* arbor, int32_t* state);
typedef void (*VsNcComFree)(void);

/* --- editor module: "vseditor". Counts with VSEDITORFINDWINDOW. */
typedef void (*VsEditorExecProgram)(const char program[VS_EDITOR_TEXT_BYTES]);
typedef void (*VsEditorExecOption)(const char option[VS_EDITOR_TEXT_BYTES]);
typedef void (*VsEditorFindWindow)(const char* programPath, int32_t* found);
typedef void (*VsEditorTop)(int32_t kind, int32_t line);
typedef void (*VsEditorDown)(int32_t* line, int32_t lineAgain);
typedef void (*VsEditorDown2)(int64_t* linesRead, int32_t line);
typedef void (*VsEditorJump)(int32_t* line, int32_t lineAgain, int32_t extra);
typedef void (*VsEditorJump2)(int32_t* extra, int32_t line, int32_t extraAgain);
typedef void (*VsEditorExit)(int32_t kind);

/* --- synchronisation module: "vssync". Counts with VSSYNCGET or VSSYNCPUT.
 * GETNAME: set *serves non-zero when the module serves this machine.
 * The offset arrays hold numbers 1-999 from index 0; workOffsets the
 * external offset, G54-G59 and the extended ones, five axes each. GET fills
 * them; PUT reads them. result: non-zero on success. */
typedef void (*VsSyncInit)(int32_t* result);
typedef void (*VsSyncGetName)(const char machineName[VS_MACHINE_NAME_BYTES], int32_t* serves);
typedef void (*VsSyncGet)(float dGeometry[VS_OFFSET_NUMBERS], float dWear[VS_OFFSET_NUMBERS],
                          float hGeometry[VS_OFFSET_NUMBERS], float hWear[VS_OFFSET_NUMBERS],
                          double workOffsets[VS_WORK_OFFSETS][5], int32_t* result);
typedef void (*VsSyncPut)(float dGeometry[VS_OFFSET_NUMBERS], float dWear[VS_OFFSET_NUMBERS],
                          float hGeometry[VS_OFFSET_NUMBERS], float hWear[VS_OFFSET_NUMBERS],
                          double workOffsets[VS_WORK_OFFSETS][5], int32_t* result);
typedef void (*VsSyncFree)(void);

#ifdef __cplusplus
}
#endif

#endif /* VESTAN9_MODULE_H */
