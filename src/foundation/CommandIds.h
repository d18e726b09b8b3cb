// The command ids, tool ids, timeline ids and key codes of the program: what
// menu items, toolbar buttons, keys and windows send to the editors and the
// frame window, and the codes key events carry. Every number the program
// sends or handles has its name here, grouped by family; each family's
// "Range" line gives the numbers it owns. scripts/check-command-names.py reads
// the names and ranges and fails on a bare number in the code or tests that
// has a name, or that lies in a block (*_FIRST to *_LAST, *_BASE to the end of
// its range).
//
// The numbers are fixed: scripts and stored settings name them. Blocks of ids
// for entries that follow the open projects, their items, scripts, cameras
// and views start at the *_FIRST ids and run up to the *_LAST ones.
//
// This header sits low so that every layer that sends or handles a command
// (the model's mesh commands, the renderer's reports, the shell, the editors,
// the dialogs and the script language) uses the same names.
#pragma once

#include <cstdint>

enum CommandId : int32_t {
    // Range 101-199: the File menu, the recent files 1 to 10, and the
    // document notices dialogs send.
    CMD_FILE_NEW = 101,
    CMD_FILE_OPEN = 102,
    CMD_FILE_CLOSE = 103,
    CMD_FILE_SAVE = 104,
    CMD_FILE_SAVE_AS = 105,
    CMD_FILE_SAVE_ALL = 106,
    CMD_FILE_PAGE_SETUP = 107,
    CMD_FILE_PRINT_PREVIEW = 109,
    CMD_FILE_PRINT = 110,
    CMD_FILE_EXIT = 111,
    CMD_FILE_BROWSE = 112,
    CMD_FILE_CONFIGURE = 113,
    CMD_FILE_CONFIGURE_UI = 114,
    CMD_RECENT_FILE_FIRST = 121,
    CMD_RECENT_FILE_LAST = 130,
    CMD_FAST_SELECT = 151,       // the global toolbar's Fast Select toggle (Ctrl+T)
    CMD_DOCUMENT_CHANGED = 152,  // a dialog changed the document: it is marked modified
    CMD_UPDATE_BUTTONS = 153,    // the editor's toolbar buttons show the state again

    // Range 201-299: the Edit menus and their sub-menus, the Frames and Keys
    // menus, and the edit toggles of the global toolbar.
    CMD_EDIT_CUT = 201,
    CMD_EDIT_COPY = 202,
    CMD_EDIT_PASTE = 203,
    CMD_EDIT_DELETE = 204,
    CMD_EDIT_SELECT_ALL = 205,
    CMD_EDIT_UNDO = 206,
    CMD_EDIT_REDO = 207,
    CMD_EDIT_HIDE = 208,
    CMD_EDIT_SHOW_ALL = 209,
    CMD_EDIT_DELETE_ELEMENTS = 214,
    CMD_EDIT_DESELECT_ALL = 215,
    CMD_EDIT_COPY_SPECIAL = 216,  // the material (object editor) or the elements (scene editor)
    CMD_EDIT_PASTE_SPECIAL = 217,
    CMD_FRAMES_INSERT = 220,
    CMD_FRAMES_INSERT_SELECTED = 221,
    CMD_FRAMES_DELETE = 222,
    CMD_FRAMES_DELETE_SELECTED = 223,
    CMD_EDIT_DELETE_UNREFERENCED_MATERIALS = 224,
    CMD_EDIT_CHECK_MISSING = 230,
    CMD_EDIT_FLIP_NORMALS = 231,
    CMD_EDIT_FIX_NORMALS = 232,
    CMD_EDIT_MERGE_POINTS = 233,
    CMD_EDIT_EDGE_PROPERTIES = 234,
    CMD_EDIT_FILL_HOLES = 235,
    CMD_EDIT_DETACH_FACES = 236,
    CMD_EDIT_BRIDGE = 237,
    CMD_EDIT_FLATTEN = 238,
    CMD_EDIT_MERGE_FACES = 239,
    CMD_SELECT_INVERT = 240,
    CMD_SELECT_CONNECTED = 241,
    CMD_SELECT_GROW_FACES = 242,
    CMD_SELECT_FACE_EDGES = 243,
    CMD_SELECT_BY_MATERIAL = 244,
    CMD_GRID_SNAP = 245,  // the global toolbar's Grid Snap toggle
    CMD_KEYS_ALL_BONES = 246,
    CMD_KEYS_SELECTED = 247,
    CMD_SELECT_QUAD_LOOP = 248,
    CMD_SELECT_QUAD_RING = 249,
    CMD_EDIT_CONNECT_EDGES = 250,
    CMD_EDIT_CUT_EDGES = 251,
    CMD_EDIT_SUBDIVIDE_FACES = 252,
    CMD_EDIT_LOOP_CUT = 253,
    CMD_ITEM_LIST = 254,  // the item list dialog (Ctrl+L); its toolbar button shows on while it runs
    CMD_EDIT_CONTROLLERS = 255,
    CMD_EDIT_ATTRIBUTES = 256,
    CMD_SELECT_MALFORMED_EDGES = 257,
    CMD_SELECT_ORPHANS = 258,
    CMD_EDIT_MOVE_POINTS = 259,
    CMD_EDIT_SPIN_QUADS = 260,
    CMD_KEYS_SELECTED_POSITIONS = 262,
    CMD_KEYS_SELECTED_CONTROLLERS = 263,
    CMD_EDIT_INTERSECT_EDGES_2D = 265,
    CMD_ROTATE_X90 = 270,
    CMD_ROTATE_Y90 = 271,
    CMD_ROTATE_Z90 = 272,
    CMD_ROTATE_CUSTOM = 273,
    CMD_ROTATE_NONE = 274,
    CMD_SCALE_HALF = 280,
    CMD_SCALE_DOUBLE = 281,
    CMD_SCALE_CUSTOM = 282,
    CMD_BROWSER_SHOW_OBJECT = 283,  // a double click on a thumbnail; the parameter names the pane's entry
    CMD_LOCATE_STAND_ON_GROUND = 290,
    CMD_LOCATE_STAND_ON_ORIGIN = 291,
    CMD_LOCATE_CENTER_ABOUT_ORIGIN = 292,
    CMD_PIVOT_CENTER = 295,
    CMD_PIVOT_ALIGN_WITH_SHAPE = 296,
    CMD_PIVOT_ALIGN_WITH_WORLD = 297,

    // Range 301-399: the Mode menu, the switch to an edit mode given as the
    // parameter, the render request, and the steps between modes and items.
    CMD_MODE_OBJECT = 301,
    CMD_MODE_2D = 302,  // no menu entry
    CMD_MODE_FIGURE = 303,
    CMD_MODE_SEQUENCE = 304,
    CMD_MODE_SCENE = 305,
    CMD_MODE_BROWSER = 306,
    CMD_SET_EDIT_MODE = 307,
    CMD_BEGIN_RENDER = 309,     // the preview starts the render it was asked for
    CMD_MODE_PREVIOUS = 320,    // Shift+Left
    CMD_MODE_NEXT = 321,        // Shift+Right
    CMD_ITEM_PREVIOUS = 322,    // the editor's previous object, figure, sequence or scene (Shift+Up)
    CMD_ITEM_NEXT = 323,        // Shift+Down

    // Range 401-499: shading, view preferences, the sound toggle and the
    // layer buttons of the global toolbar.
    CMD_VIEW_WIRE = 401,
    CMD_VIEW_FLAT = 402,
    CMD_VIEW_SMOOTH = 403,
    CMD_VIEW_PREFERENCES = 404,
    CMD_VIEW_STEP_SHADING = 405,  // the next shading technique of the view drawer (Ctrl+B)
    CMD_VIEW_CLAY = 406,
    CMD_PLAY_SOUND = 410,
    CMD_LAYER_FIRST = 420,  // layer n is CMD_LAYER_FIRST + n; parameter 3 (right button) locks
    CMD_LAYER_LAST = 427,

    // Range 601-699: view layouts, view types, popup view types, Z limits,
    // resets, the view drags' notices and the user viewpoints.
    CMD_VIEW_ALL = 601,
    CMD_VIEW_FRONT = 602,
    CMD_VIEW_BACK = 603,
    CMD_VIEW_LEFT = 604,
    CMD_VIEW_RIGHT = 605,
    CMD_VIEW_TOP = 606,
    CMD_VIEW_BOTTOM = 607,
    CMD_VIEW_ORTHO = 608,
    CMD_VIEW_PERSPECTIVE = 609,
    CMD_VIEW_STEREO = 610,
    CMD_VIEW_CAMERA = 611,
    CMD_VIEW_ONE = 621,  // the command's pane alone (key 1)
    CMD_VIEW_TWO = 622,
    CMD_VIEW_THREE = 623,
    CMD_VIEW_FOUR = 624,  // "All" of the view popup (key 4)
    CMD_VIEW_ONE_PLUS_THREE = 625,
    CMD_POPUP_FRONT = 626,
    CMD_POPUP_BACK = 627,
    CMD_POPUP_LEFT = 628,
    CMD_POPUP_RIGHT = 629,
    CMD_POPUP_TOP = 630,
    CMD_POPUP_BOTTOM = 631,
    CMD_POPUP_ORTHO = 632,
    CMD_POPUP_PERSPECTIVE = 633,
    CMD_POPUP_UNUSED = 634,  // between the popup view types; no entry sends it
    CMD_POPUP_CAMERA = 635,
    CMD_VIEW_PREVIOUS_LAYOUT = 636,  // keypad 0
    CMD_VIEW_ONE_OR_ALL = 637,       // keypad point
    CMD_VIEW_Z_LIMITS = 638,
    CMD_VIEW_RESET = 650,
    CMD_VIEW_RESET_ALL = 651,
    CMD_VIEW_DEFAULT_VISUALS = 652,
    CMD_VIEW_DRAGGED = 670,     // a view drag moved a view
    CMD_VIEW_DRAG_ENDED = 671,  // a view drag ended inside the pane
    CMD_VIEWPOINT_ADD = 672,
    CMD_VIEWPOINT_DELETE = 673,

    // Range 701-799: the Options menus and their keys.
    CMD_OPTIONS_MATERIALS = 701,
    CMD_OPTIONS_BACKSIDE = 702,
    CMD_OPTIONS_TRACK_WINDOW = 703,
    CMD_OPTIONS_TIMESLIDER_WINDOW = 704,
    CMD_OPTIONS_GHOST_SETTINGS = 705,
    CMD_OPTIONS_GRID = 706,
    CMD_OPTIONS_INFO = 707,
    CMD_OPTIONS_GRAPH_EDITOR_WINDOW = 708,
    CMD_OPTIONS_GRID_SNAP = 709,  // Ctrl+G: the same flip as CMD_GRID_SNAP
    CMD_OPTIONS_LAYERS = 710,
    CMD_OPTIONS_CAD_ANNOTATIONS = 720,  // the numeric labels (Ctrl+D)
    CMD_OPTIONS_SHOW_DEFAULT_POSE = 721,
    CMD_OPTIONS_NEW_JOINT_LIMITS = 722,
    CMD_OPTIONS_FLOAT_TIME_TRACK = 723,
    CMD_OPTIONS_DEFAULT_LIGHTING = 724,
    CMD_OPTIONS_FRAMES_IN_SECONDS = 725,

    // Range 801-899: the Build menus and the Primitives, Modifiers and
    // Mirrors sub-menus.
    CMD_BUILD_GROUP = 801,
    CMD_BUILD_UNGROUP = 802,
    CMD_BUILD_CONVERT_TO_MESH = 803,
    CMD_BUILD_CONVERT_TO_SPLINE = 804,
    CMD_BUILD_JOIN_SOLIDS = 805,
    CMD_BUILD_JOIN_SPLINES = 806,
    CMD_BUILD_ADD_OBJECT = 807,
    CMD_BUILD_ADD_CYLINDER = 808,
    CMD_BUILD_ADD_SPHERE = 809,
    CMD_BUILD_JOINT_LIMITS = 810,
    CMD_BUILD_ADD_FIGURE = 811,
    CMD_BUILD_ADD_SEQUENCE = 812,
    CMD_BUILD_ADD_LIGHT = 813,
    CMD_BUILD_ADD_CAMERA = 814,
    CMD_BUILD_ADD_TARGET = 815,
    CMD_BUILD_ATTACH_TO_PATH = 816,
    CMD_BUILD_FACE_TARGET = 817,
    CMD_BUILD_REFERENCE_IMAGE = 818,
    CMD_BUILD_INSERT_BONE = 819,
    CMD_BUILD_WEIGHT_BRUSH = 820,
    CMD_BUILD_MIRROR_BONES = 821,
    CMD_MIRRORS_CONVERT = 822,
    CMD_MIRRORS_STOP = 823,
    CMD_BUILD_SPLIT_SOLIDS = 824,
    CMD_BUILD_ADD_SOUND = 825,
    CMD_PRIMITIVE_SPHERE = 830,
    CMD_PRIMITIVE_CYLINDER = 831,
    CMD_PRIMITIVE_RECT_SOLID = 832,
    CMD_PRIMITIVE_TETRAHEDRON = 833,
    CMD_PRIMITIVE_CUBE = 834,
    CMD_PRIMITIVE_OCTAHEDRON = 835,
    CMD_PRIMITIVE_DODECAHEDRON = 836,
    CMD_PRIMITIVE_ICOSAHEDRON = 837,
    CMD_PRIMITIVE_TRUNCATED_ICOSAHEDRON = 838,
    CMD_PRIMITIVE_GREAT_DODECAHEDRON = 839,
    CMD_PRIMITIVE_GREAT_STELLATED_DODECAHEDRON = 840,
    CMD_PRIMITIVE_GREAT_TRUNCATED_ICOSAHEDRON = 841,
    CMD_PRIMITIVE_NGON = 842,
    CMD_BUILD_LATHE = 850,
    CMD_BUILD_EXTRUDE = 851,
    CMD_BUILD_FILL = 852,
    CMD_MODIFIER_BIND = 854,
    CMD_MODIFIER_UNBIND = 855,
    CMD_MODIFIER_EFFECT = 856,
    CMD_BUILD_MIRROR_IMAGE = 857,
    CMD_BUILD_SMOOTH_OBJECT = 858,
    CMD_BUILD_CONVERT_TO_SUBDIVIDED = 859,
    CMD_BUILD_FILL_3D = 860,  // no menu entry: the outline mesh of a path
    CMD_BUILD_ADD_IK_CHAIN = 861,

    // Range 901-999: the scene's settings dialogs, the materials, and the
    // preview bar's greyed entries.
    CMD_SCENE_ENVIRONMENT = 901,
    CMD_SCENE_MOVIE_IMAGE_SIZE = 902,
    CMD_SCENE_LIGHTING = 903,
    CMD_SCENE_SOUND_SETTINGS = 904,
    CMD_EDIT_DEFAULT_MATERIAL = 921,
    CMD_APPLY_MATERIAL = 922,  // the material pane's choice; the parameter is the material
    // A command nothing handles: the preview bar's greyed Edit, Mode, Object
    // and View entries, and a folder row's double click, send it.
    CMD_UNHANDLED = 999,

    // Range 1001-1099: the Window menu; one entry per open project from
    // CMD_WINDOW_PROJECT_FIRST.
    CMD_WINDOW_NEW = 1001,
    CMD_WINDOW_PROJECT_INFO = 1002,
    CMD_WINDOW_PROJECT_FIRST = 1003,
    CMD_WINDOW_PROJECT_LAST = 1099,

    // Range 1101-1199: the Render menus and the render's reports to the
    // frame window.
    CMD_RENDER_MOVIE = 1101,
    CMD_RENDER_IMAGE = 1102,
    CMD_RENDER_AA_SETUP = 1103,
    CMD_RENDER_RENDERER = 1104,
    CMD_RENDER_MULTITHREADED = 1105,
    CMD_RENDER_PROGRESS = 1106,
    CMD_RENDER_STARTING = 1107,  // posted by the preview when its request starts
    CMD_RENDER_STARTED = 1110,
    CMD_RENDER_DONE = 1111,
    CMD_RENDER_HALTED = 1112,
    CMD_PREVIEW_RETURNED = 1113,  // the document takes back the undo history it set aside

    // Range 1201-1299: redraw requests.
    CMD_REDRAW_VIEWS = 1201,

    // Range 1901-1999: the timeline ids, notices of the track, time slider,
    // sound and graph editor windows. Row clicks come in threes, one id per
    // mouse button: left, middle, right.
    CMD_TIMELINE_ROWS_CHANGED = 1901,
    CMD_TIMELINE_SET_FRAME = 1902,        // the parameter is the frame
    CMD_TIMELINE_ITEM_ROW_LEFT = 1903,    // an element, scene or sequence row; the parameter is the element
    CMD_TIMELINE_ITEM_ROW_MIDDLE = 1904,
    CMD_TIMELINE_ITEM_ROW_RIGHT = 1905,
    CMD_TIMELINE_JOINT_ROW_LEFT = 1906,   // a bone joint row; the parameter is the controller
    CMD_TIMELINE_JOINT_ROW_MIDDLE = 1907,
    CMD_TIMELINE_JOINT_ROW_RIGHT = 1908,
    CMD_TIMELINE_CHANNEL_ROW_LEFT = 1909, // a controller row; the parameter is the controller
    CMD_TIMELINE_CHANNEL_ROW_MIDDLE = 1910,
    CMD_TIMELINE_CHANNEL_ROW_RIGHT = 1911,
    CMD_TIMELINE_PRESS_DONE = 1912,
    CMD_TIMELINE_ROW_DOUBLE_CLICK = 1913,
    CMD_TIMELINE_JOINT_DOUBLE_CLICK = 1914,
    CMD_TIMELINE_CHANNEL_DOUBLE_CLICK = 1915,
    CMD_TIMELINE_SELECT_FRAMES = 1916,    // the parameter is the far end of the range
    CMD_TIMELINE_FOLDER_ROW_LEFT = 1917,  // the parameter is the folder row
    CMD_TIMELINE_FOLDER_ROW_MIDDLE = 1918,
    CMD_TIMELINE_FOLDER_ROW_RIGHT = 1919,
    CMD_GRAPH_SHOW_ALL = 1950,
    CMD_GRAPH_LOCK_SCALE = 1951,
    CMD_GRAPH_SECONDS = 1952,
    CMD_GRAPH_JOINT_ROW_LEFT = 1970,
    CMD_GRAPH_JOINT_ROW_MIDDLE = 1971,
    CMD_GRAPH_JOINT_ROW_RIGHT = 1972,
    CMD_GRAPH_CHANNEL_ROW_LEFT = 1973,
    CMD_GRAPH_CHANNEL_ROW_MIDDLE = 1974,
    CMD_GRAPH_CHANNEL_ROW_RIGHT = 1975,

    // Range 2001-2099: the Debug sub-menu and the developer toggles (several
    // have no menu entry and are reached only when sent).
    CMD_DEBUG_TRACE_LOG = 2001,
    CMD_DEBUG_SHOW_NORMALS = 2002,
    CMD_DEBUG_SHOW_BINORMALS = 2003,
    CMD_DEBUG_SHOW_CREASES = 2004,
    CMD_DEBUG_SHOW_AXIS = 2005,
    CMD_DEBUG_SHOW_FRAMES = 2006,
    CMD_DEBUG_MERGED_SOUNDTRACK = 2047,
    CMD_DEBUG_SOUND_TEST = 2048,
    CMD_DEBUG_PLAY_SOUND_FILE = 2049,
    CMD_DEBUG_ORIGINAL_ARC_ROTATE = 2051,
    CMD_DEBUG_COLOR_SCHEME = 2052,
    CMD_DEBUG_SHOW_TESSELLATION = 2054,
    CMD_DEBUG_D = 2055,
    CMD_DEBUG_C = 2056,
    CMD_DEBUG_B = 2057,
    CMD_DEBUG_A = 2058,
    CMD_DEBUG_SCALE_MTL_COLORS = 2059,
    CMD_DEBUG_NOTHING = 2060,  // answered 0 without the default procedure
    CMD_DEBUG_TRY_CATCH_SCRIPTS = 2061,
    CMD_DEBUG_TRACE_SCRIPTS = 2062,
    CMD_DEBUG_ORIENTATION_PATHS = 2063,
    CMD_DEBUG_LOCAL_VIEWER = 2064,
    CMD_DEBUG_AUTO_TANGENT_VARIANT = 2065,
    CMD_DEBUG_KNOT_DRAWING = 2066,
    CMD_DEBUG_NEW_OGL_RENDERER = 2069,
    CMD_DEBUG_STEREO_CROSSED = 2070,
    CMD_DEBUG_FAST_FOCUS = 2071,
    CMD_DEBUG_BINARY_RAY_TREES = 2072,
    CMD_DEBUG_SCENE_DRAWING_A = 2073,
    CMD_DEBUG_MOVIE_RENDERING = 2074,
    CMD_DEBUG_SCENE_DRAWING_B = 2075,
    CMD_DEBUG_MORPH_NORMALS = 2077,
    CMD_DEBUG_DUMMY_3DS_KDATA = 2078,
    CMD_DEBUG_MANUAL_BACKGROUND = 2079,
    CMD_DEBUG_TRANSPARENT_FACES = 2080,
    CMD_DEBUG_SPLIT_TEXTURED_3DS_POINTS = 2081,
    CMD_OPTIONS_TOOL_TIPS = 2082,
    CMD_DEBUG_SHOW_LABELS = 2083,
    CMD_DEBUG_BLACK_GRID = 2084,
    CMD_DEBUG_SHOW_GRID = 2085,
    CMD_DEBUG_CHECK_STRUCTURES = 2086,
    CMD_DEBUG_3DS_OFFSETS = 2087,
    CMD_DEBUG_LOG_FILE_IMPORT = 2088,
    CMD_DEBUG_NO_EFFECT = 2089,         // consumed without effect
    CMD_DEBUG_OBJECT_NO_EFFECT = 2091,  // consumed without effect by the object editor
    CMD_DEBUG_OUTPUT_EDGES = 2092,
    CMD_DEBUG_OUTPUT_NORMALS = 2093,
    CMD_DEBUG_NO_EFFECT_2 = 2094,       // consumed without effect
    CMD_DEBUG_BOUNDING_BOXES = 2097,
    CMD_DEBUG_LAST = 2099,

    // Range 2101-2199: the preview editor's toolbar.
    CMD_PREVIEW_CLOSE = 2101,
    CMD_PREVIEW_PAGE_SETUP = 2102,
    CMD_PREVIEW_IMAGE = 2103,
    CMD_PREVIEW_SAVE = 2104,
    CMD_PREVIEW_COLOR_CHANNEL = 2105,  // channel n (1 colour, 2 alpha, 3 depth) is CMD_PREVIEW_SAVE + n
    CMD_PREVIEW_ALPHA_CHANNEL = 2106,
    CMD_PREVIEW_DEPTH_CHANNEL = 2107,

    // Range 2201-2299: the About menu.
    CMD_ABOUT = 2201,
    CMD_ABOUT_OPENGL_INFO = 2202,
    CMD_ABOUT_HELP = 2203,
    CMD_ABOUT_SYSTEM_INFO = 2204,
    CMD_ABOUT_LICENSE = 2205,

    // Range 2301-2399: the Morph Targets sub-menu; one entry per morph target
    // at CMD_MORPH_TARGET_BASE + number.
    CMD_MORPH_NEW = 2301,
    CMD_MORPH_EDIT = 2302,
    CMD_MORPH_DELETE = 2303,
    CMD_MORPH_DELETE_ALL = 2304,
    CMD_MORPH_NONE = 2305,
    CMD_MORPH_TARGET_BASE = 2306,
    CMD_MORPH_LAST = 2399,

    // Range 3000-6999: the item menus: fixed entries, then one entry per
    // item from *_ITEM_FIRST up to *_ITEM_LAST.
    CMD_OBJECT_MENU = 3000,  // the menu's base: its entries are numbered from it
    CMD_OBJECT_NEW = 3001,
    CMD_OBJECT_DELETE = 3002,
    CMD_OBJECT_PROPERTIES = 3003,
    CMD_OBJECT_ATTRIBUTES = 3004,
    CMD_OBJECT_IMPORT = 3005,
    CMD_OBJECT_EXPORT = 3006,
    CMD_OBJECT_ITEM_FIRST = 3008,
    CMD_OBJECT_ITEM_LAST = 3999,
    CMD_FIGURE_MENU = 4000,
    CMD_FIGURE_NEW = 4001,
    CMD_FIGURE_DELETE = 4002,
    CMD_FIGURE_PROPERTIES = 4003,
    CMD_FIGURE_ATTRIBUTES = 4004,
    CMD_FIGURE_IMPORT = 4005,
    CMD_FIGURE_EXPORT = 4006,
    CMD_FIGURE_ITEM_FIRST = 4008,
    CMD_FIGURE_ITEM_LAST = 4999,
    CMD_SEQUENCE_MENU = 5000,
    CMD_SEQUENCE_NEW = 5001,
    CMD_SEQUENCE_DELETE = 5002,
    CMD_SEQUENCE_PROPERTIES = 5003,
    CMD_SEQUENCE_ATTRIBUTES = 5004,
    CMD_SEQUENCE_IMPORT = 5005,
    CMD_SEQUENCE_EXPORT = 5006,
    CMD_SEQUENCE_ITEM_FIRST = 5008,
    CMD_SEQUENCE_ITEM_LAST = 5999,
    CMD_SCENE_MENU = 6000,
    CMD_SCENE_NEW = 6001,
    CMD_SCENE_DELETE = 6002,
    CMD_SCENE_PROPERTIES = 6003,
    CMD_SCENE_ATTRIBUTES = 6004,
    CMD_SCENE_ELEMENT = 6005,
    CMD_SCENE_IMPORT = 6006,
    CMD_SCENE_EXPORT = 6007,
    CMD_SCENE_ITEM_FIRST = 6009,
    CMD_SCENE_ITEM_LAST = 6999,

    // Range 7000-7999: the Scripts menu (there is no 7002), recent and
    // installed scripts.
    CMD_SCRIPT_RUN = 7000,
    CMD_SCRIPT_LOAD = 7001,
    CMD_SCRIPT_EDIT = 7003,
    CMD_RECENT_SCRIPT_FIRST = 7010,
    CMD_RECENT_SCRIPT_LAST = 7019,
    CMD_INSTALLED_SCRIPT_FIRST = 7020,
    CMD_INSTALLED_SCRIPT_LAST = 7999,

    // Range 8000-9499: cameras and spotlights of the Other sub-menu, user
    // viewpoints of the User sub-menu.
    CMD_CAMERA_FIRST = 8000,
    CMD_CAMERA_LAST = 8499,
    CMD_SPOTLIGHT_FIRST = 8500,
    CMD_SPOTLIGHT_LAST = 8999,
    CMD_USER_VIEWPOINT_FIRST = 9000,
    CMD_USER_VIEWPOINT_LAST = 9499,

    // Range 10001-10199: the tool ids: modes and tools of the tool toolbars
    // (the editor gives each its meaning), the framing commands and the
    // plug-in shapes.
    CMD_MODE_EDIT = 10001,       // "Object/Edit  <A>", and the figure, sequence and scene editors' Edit
    CMD_MODE_AXIS = 10002,       // "Object/Axis  <O>"
    CMD_MODE_POINT_EDIT = 10003, // "Object/Point Edit  <P>"
    CMD_MODE_VIEWPOINT = 10004,  // every editor's Viewpoint mode
    CMD_ARC_ROTATE = 10005,      // the global toolbar's Arc Rotate toggle (Ctrl+R)
    CMD_TOOL_MOVE = 10015,       // Move, Move View, Move Pivot
    CMD_TOOL_ROTATE = 10016,     // Rotate, Rotate View, Rotate Pivot
    CMD_TOOL_NON_UNIFORM_SCALE = 10017,  // Non-Uniform Scale, Zoom View
    CMD_TOOL_SCALE = 10018,
    CMD_TOOL_4 = 10019,          // tools 4, 9, 10, 11 and 18 have no button in any editor
    CMD_TOOL_9 = 10020,
    CMD_TOOL_STRAIGHT_PATH = 10021,
    CMD_TOOL_CURVED_PATH = 10022,  // Curved Path, Edit Path
    CMD_TOOL_10 = 10023,
    CMD_TOOL_11 = 10024,
    CMD_TOOL_18 = 10027,
    CMD_TOOL_SELECT = 10028,
    CMD_TOOL_DRAG_SELECT = 10029,
    CMD_TOOL_ADD_SPHERE = 10030,
    CMD_TOOL_ADD_CUBE = 10031,
    CMD_TOOL_ADD_PRIMITIVE_MESH = 10032,
    CMD_TOOL_ADD_CYLINDER = 10033,
    CMD_TOOL_ADD_NGON = 10034,
    CMD_TOOL_TEXT = 10035,
    CMD_TOOL_INVERSE_KINEMATICS = 10036,
    CMD_TOOL_ADD_BONES = 10037,
    CMD_TOOL_BONE_LENGTH = 10038,
    CMD_TOOL_EDIT_BONE = 10039,
    CMD_TOOL_POSE_ROTATE_BONE = 10040,  // Rotate Bone of the sequence and scene editors
    CMD_TOOL_ROTATE_BONE = 10041,       // Rotate Bone of the figure editor
    CMD_TOOL_ROTATE_JOINTS = 10042,
    CMD_TOOL_MULTI_BONE_SKIN = 10043,
    CMD_TOOL_WARP_MODIFIER = 10050,
    CMD_VIEW_FRAME = 10051,           // Frame View <f>
    CMD_VIEW_FRAME_SELECTED = 10052,  // F
    CMD_VIEW_FRAME_ALL = 10053,       // Frame All Views <Ctrl+Shift+F>
    CMD_TOOL_ADD_EDGE = 10054,
    CMD_TOOL_EXTRUDE_FACES = 10055,
    CMD_TOOL_EXTRUDE_FACES_CONNECTED = 10056,
    CMD_TOOL_PEAK_FACES = 10059,
    CMD_TOOL_BEVEL = 10060,
    CMD_TOOL_BUMP = 10061,
    CMD_TOOL_INSET = 10062,
    CMD_TOOL_SHELL = 10063,
    CMD_TOOL_TEXTURE_UV = 10064,
    CMD_TOOL_CUT_FACES = 10065,
    CMD_TOOL_TOPO_KNIFE = 10066,
    CMD_TOOL_SLIDE = 10067,
    CMD_TOOL_EXTRUDE_EDGES = 10068,
    CMD_TOOL_PLUG_IN_FIRST = 10100,  // plug-in shape n is CMD_TOOL_PLUG_IN_FIRST + n
    CMD_TOOL_PLUG_IN_LAST = 10199,

    // Range 10999-11099: the refresh notice and the buttons of the tool
    // toolbars: display toggles, the player, coordinates, axes, the
    // selection filters and facing, and the keys that flip display toggles.
    CMD_REFRESH = 10999,  // queued work (a script, the phonemes, a material pane step) is done: refresh
    CMD_UPDATE_TOOLBARS = 11000,
    CMD_ANIMATE = 11009,
    CMD_SHOW_AXIS = 11010,
    CMD_SHOW_BONES = 11011,
    CMD_SHOW_OBJECTS = 11012,
    CMD_SHOW_CAMERA = 11013,
    CMD_SHOW_PATH = 11014,
    CMD_SHOW_GHOSTS = 11015,
    CMD_SHOW_IK_CONTROLS = 11016,
    CMD_PLAY = 11020,            // Play <Cr>; the player's radio group runs to CMD_PLAYER_LAST
    CMD_STOP = 11022,            // Stop <Esc>
    CMD_PREVIOUS_TAB = 11023,    // Previous Tab <Ctrl-Tab>
    CMD_PAUSE = 11024,           // Pause <Space>
    CMD_NEXT_TAB = 11025,        // Next Tab <Tab>
    CMD_RESUME = 11026,          // play on from the current frame
    CMD_PLAYER_LAST = 11027,
    CMD_LOOP_PLAYBACK = 11028,
    CMD_COORDINATES_WORLD = 11031,
    CMD_COORDINATES_OBJECT = 11032,
    CMD_COORDINATES_SCREEN = 11033,
    CMD_AXIS_X = 11034,  // only the X axis enabled
    CMD_AXIS_Y = 11035,
    CMD_AXIS_Z = 11036,
    CMD_FILTER_POINTS = 11037,  // flip the point selection filter (delete, select all of points in the model)
    CMD_FILTER_EDGES = 11038,
    CMD_FILTER_FACES = 11039,
    CMD_FILTER_STEP = 11040,    // points, edges, faces, all, in turn
    CMD_SELECT_VERTICES = 11041,  // Vertex Select <v>: the button of CMD_FILTER_POINTS
    CMD_SELECT_EDGES = 11042,
    CMD_SELECT_FACES = 11043,
    CMD_SELECT_FRONT_FACING = 11044,
    CMD_SELECT_BACK_FACING = 11045,
    CMD_AXIS_FLIP_X = 11046,  // the X axis alone flips
    CMD_AXIS_FLIP_Y = 11047,
    CMD_AXIS_FLIP_Z = 11048,
    CMD_FLIP_SHOW_AXIS = 11050,     // key X
    CMD_FLIP_SHOW_BONES = 11051,    // key B
    CMD_FLIP_SHOW_OBJECTS = 11052,  // key O
    CMD_FLIP_SHOW_GHOSTS = 11053,   // key G
    CMD_FLIP_SHOW_CAMERA = 11054,   // key C
    CMD_FLIP_SHOW_PATH = 11055,     // key P
    CMD_FLIP_SHOW_IK_CONTROLS = 11057,  // key I

    // Range 11200-11299: the held keys, sent by the message loop and the Alt filter.
    CMD_CTRL_SHIFT_DOWN = 11200,
    CMD_CTRL_SHIFT_UP = 11201,
    CMD_ALT_DOWN = 11202,
    CMD_ALT_UP = 11203,

    // Range 11300-11399: the material pane. The parameter's low 16 bits are
    // the row (65535: none), bit 16 chooses the File list.
    CMD_MATERIAL_PANE_SELECT = 11300,

    // Range 14000-14099: the sound window and its phoneme track.
    CMD_EDIT_PHONEME_TRACK = 14000,
    CMD_NEXT_LIPSYNC_TRACK = 14001,
    CMD_PREVIOUS_LIPSYNC_TRACK = 14002,
    CMD_PHONEME_FRAME = 14003,   // the parameter is the frame of a clicked phoneme cell
    CMD_FRAME_CHANGED = 14004,
};

// The key codes of key events: characters are their own code ('a', 'A',
// '1'), Ctrl+letter its control character 1..26; the codes below name the
// rest. Range -199 to -1: keys that are not characters.
enum KeyName : int32_t {
    KEY_TAB = 9,
    KEY_ENTER = 13,  // also Ctrl+M
    KEY_SPACE = 32,
    KEY_CTRL_TAB = -27,
    KEY_DELETE = -1,
    KEY_LEFT = -2,
    KEY_RIGHT = -3,
    KEY_UP = -4,
    KEY_DOWN = -5,
    KEY_BACKSPACE = -6,
    KEY_ESCAPE = -7,
    KEY_HOME = -8,
    KEY_END = -9,
    KEY_KEYPAD0 = -10,  // keypad 0..9 are -10..-19 (Keypad)
    KEY_KEYPAD_ADD = -20,
    KEY_KEYPAD_SUBTRACT = -21,
    KEY_KEYPAD_MULTIPLY = -22,
    KEY_KEYPAD_DIVIDE = -23,
    KEY_KEYPAD_DECIMAL = -24,
    KEY_PAGE_UP = -25,
    KEY_PAGE_DOWN = -26,
    KEY_F1 = -31,  // F1..F12 are -31..-42 (FunctionKey)
    KEY_CTRL_LEFT = -64,
    KEY_CTRL_RIGHT = -65,
    KEY_CTRL_UP = -66,
    KEY_CTRL_DOWN = -67,
    KEY_SHIFT_LEFT = -68,
    KEY_SHIFT_RIGHT = -69,
    KEY_SHIFT_UP = -70,
    KEY_SHIFT_DOWN = -71,
    KEY_SHIFT_BACKSPACE = -135,
    KEY_SHIFT_CONTROL_BASE = -127,  // Shift + control character c (1..26) is -(127 + c) (CtrlShift)
};

// Ctrl+letter: the control character, 1 for 'A' up to 26 for 'Z'.
constexpr int32_t Ctrl(char letter) { return (letter & 0x1f); }
// Ctrl+Shift+letter: -(127 + the control character).
constexpr int32_t CtrlShift(char letter) { return KEY_SHIFT_CONTROL_BASE - Ctrl(letter); }
// Keypad digit 0..9.
constexpr int32_t Keypad(int digit) { return KEY_KEYPAD0 - digit; }
// Function key 1..12.
constexpr int32_t FunctionKey(int number) { return KEY_F1 - (number - 1); }
