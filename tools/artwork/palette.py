"""Colours of the Quenlio look: a deep navy brand with a teal accent on light surfaces."""

NAVY = (11, 37, 69)
NAVY_MID = (27, 63, 110)
NAVY_DEEP = (6, 21, 42)
TEAL = (20, 163, 160)
TEAL_BRIGHT = (38, 196, 186)
TEAL_DARK = (11, 120, 116)
TEAL_DEEP = (8, 92, 89)
TEAL_SOFT = (205, 239, 236)
WHITE = (255, 255, 255)

# Bars and neutral buttons stay light so the app's black and grey captions read on them.
BAR_TOP = (255, 255, 255)
BAR_BOTTOM = (233, 239, 244)
BAR_RULE = (200, 210, 219)
SELECTED_TOP = (232, 248, 246)
SELECTED_BOTTOM = (196, 236, 231)

BUTTON_TOP = (255, 255, 255)
BUTTON_BOTTOM = (234, 239, 244)
BUTTON_EDGE = (170, 184, 198)
BUTTON_DOWN_TOP = (214, 224, 233)
BUTTON_DOWN_BOTTOM = (200, 212, 223)
BUTTON_DOWN_EDGE = (140, 160, 180)

# A forbidden menu entry keeps its drawing but loses its colour.
DISABLED_LINE = (176, 186, 196)
DISABLED_ACCENT = (204, 212, 219)
DISABLED_SOFT = (232, 236, 240)

BITCOIN = (247, 147, 26)
BITCOIN_LIGHT = (250, 170, 70)
BITCOIN_DARK = (222, 120, 8)
