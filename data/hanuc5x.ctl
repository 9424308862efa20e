# VESTAN9 controller definition: the Fanuc-like controller of hanuc.ctl for
# the table-table 5-axis machine oguma5x.mtl (A tilting about X, C turning
# about Z). Lines that begin with no key are remarks. The MEMORY lines at
# the end hold the tool and work offsets; the offset dialogs rewrite them.
NAME(MAX20)=HANUC 5-AXIS
NAME COLOR=255,0,0,255,255,0

# Units and numbers
UNIT=1/1000
UNIT(DEG)=1/1000
UNIT(SCALE)=1/1000
DECIMAL POINT=CALC

# Modal rules
INITIAL PLANE=G17
RETURN LEVEL=G98
ONLY G40=OFFSET
FEEDRATE=DIRECT
TOOL OFFSET MEMORY=C
G92MODE=NORMAL
G49MODE=NORMAL
G00MODE=LINE
LENGTH OFFSET TYPE=FANUC-A
CONCAVE-ARC FEED=KEEP
R-TOLERANCE=0.01
EOR=%

# Rotary axes. The controller points the tool along a tool vector (G43.5
# with I, J, K) within its own ranges, which are the machine's strokes: A
# reaches from -120 to 30 degrees, so a tool leaning more than 30 degrees
# takes the solution with A negative, C turned half a turn; C turns without
# end. Each such turn of C (a long rotary movement) is listed in
# "<program>_warning.txt" beside the program while WARNING LEVEL is 1.
ROTARY1 CHAR=A
ROTARY2 CHAR=C
ROTARY1 RANGE=-120,30
ROTARY2 RANGE=-99999,99999
WARNING LEVEL=1

# Canned cycles
G73_D=0.1
G83_D=0.1

# Checks and stops
CHECK F0=YES
CHECK RADIUS OFFSET=STOP+LIST
STOP OPTION=NORMAL
STOP CHARACTER=M100,M101
OPTIONAL BLOCK SKIP=1

# Cutting switched off and on by the program
CUT OFF CODE=M51
CUT ON CODE=M50

# Tool offsets (type C: geometry, wear)
MEMORY D01= 5.000000,0.000000
MEMORY D02= 3.000000,0.000000
MEMORY D03= 6.000000,-0.010000
MEMORY H01= 100.000000,0.000000
MEMORY H02= 95.500000,0.000000
MEMORY H03= 110.250000,0.020000
# The drill (tool 6) and the chamfer (tool 7) of atc.ttl that example.nc
# calls with H6 and H7: their lengths out of the holder (LENGTH 95, 50), the
# values the LENGTH-TOP rule books for them.
MEMORY H06= 95.000000,0.000000
MEMORY H07= 50.000000,0.000000

# Work offsets: G54 is the front left corner of the top of a 100 x 100 x 30
# stock (machine X -50..50, Y -50..50, Z 80..110), its rotary values 0;
# G55 150 to the right
MEMORY EXOFS= (0,0,0,0,0)
MEMORY G54= (-50,-50,110,0,0)
MEMORY G55= (100,-50,110,0,0)
