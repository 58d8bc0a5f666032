#!/usr/bin/env python3
"""Writes the program's styles: one style sheet per colour set below, all from one template
(scripts/skins/template.qss), into resources/styles/.

  make-skins.py           writes the sheets
  make-skins.py --check   exit 1 when a written sheet differs from what would be written

Each set names the colours of the template's placeholders; those not given are derived. Before
writing, the parts of controls that carry no text (scroll handle, tick-box frame, slider
handle, focus frame, spectrum bars) are held to a contrast ratio of at least 3 against what
surrounds them, and texts the program colours itself to 4.5; the other texts are checked by `vaskelo-tool skins check` on the written sheets.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TEMPLATE = ROOT / "scripts" / "skins" / "template.qss"
OUT = ROOT / "resources" / "styles"

DARK = dict(borderWidth="1px")
LIGHT = dict(borderWidth="1px")

SKINS = [
    ("Cyan Dusk", "the default look. Dark slate surfaces with cyan accents.", dict(DARK,
        window="#1f2a33", text="#d8e6ec", muted="#8fa4ad", panel="#1a242c", panelText="#9fd3de",
        menu="#243240", base="#15202a", alt="#192631", border="#2f4656", button="#263746",
        buttonHover="#2e4a5c", pressed="#1d7f91", selection="#1d7f91", selectionText="#ffffff",
        accent="#35c2d8", fill="#1d7f91", scroll="#5a8496", tick="#8fc3d0",
        tickChecked="#b5eef7", heading="#7fd6e6", track="#1a242c", groove="#15202a")),
    ("Graphite", "neutral charcoal with a warm orange accent.", dict(DARK,
        window="#2b2b2b", text="#e8e8e8", muted="#a9a9a9", panel="#232323", panelText="#d2d2d2",
        menu="#333333", base="#1e1e1e", alt="#242424", border="#474747", button="#3a3a3a",
        buttonHover="#474747", pressed="#a8530a", selection="#a8530a", selectionText="#ffffff",
        accent="#ff9a3c", fill="#c2650e", scroll="#707070", tick="#b4b4b4",
        tickChecked="#ffd0a3", heading="#ffb36b", track="#262626", groove="#1e1e1e")),
    ("Midnight Blue", "deep navy with sky-blue highlights.", dict(DARK,
        window="#141b2d", text="#dde5ff", muted="#8d9bc0", panel="#0f1524", panelText="#a9bdf5",
        menu="#1b2440", base="#0b1020", alt="#10172a", border="#2c3a66", button="#1f2a4a",
        buttonHover="#2a3a66", pressed="#2f5bd3", selection="#2f5bd3", selectionText="#ffffff",
        accent="#6ea8ff", fill="#3a6fd8", scroll="#4f64a0", tick="#9fb6f0",
        tickChecked="#cfe0ff", heading="#8fb8ff", track="#0f1524", groove="#0b1020")),
    ("Forest Night", "dark pine green with a fresh lime accent.", dict(DARK,
        window="#1b2620", text="#dcebdf", muted="#8fab9a", panel="#15201a", panelText="#a8d5b3",
        menu="#223129", base="#111a15", alt="#16211b", border="#30473a", button="#25362c",
        buttonHover="#2f4a3a", pressed="#2e7d4f", selection="#2a7448", selectionText="#ffffff",
        accent="#7ed957", fill="#4c9a2a", scroll="#5a8068", tick="#9fcfae",
        tickChecked="#d2f5c2", heading="#9be07a", track="#17221c", groove="#111a15")),
    ("Plum Velvet", "dusky purple with a rose-pink accent.", dict(DARK,
        window="#261c2e", text="#eedff5", muted="#a893b5", panel="#1f1726", panelText="#d6b9e8",
        menu="#2f2239", base="#1a1220", alt="#1f1626", border="#47354f", button="#362841",
        buttonHover="#463454", pressed="#8e3b8a", selection="#8e3b8a", selectionText="#ffffff",
        accent="#f07cc4", fill="#b34d91", scroll="#7d6290", tick="#c9a6de",
        tickChecked="#fbd3ec", heading="#f49ad0", track="#201827", groove="#1a1220")),
    ("Ember", "warm charcoal brown with glowing amber.", dict(DARK,
        window="#241f1c", text="#f2e6da", muted="#ab9a8c", panel="#1c1816", panelText="#e6c6a4",
        menu="#2e2723", base="#181412", alt="#1d1816", border="#483b31", button="#352c26",
        buttonHover="#443830", pressed="#a04c18", selection="#a04c18", selectionText="#ffffff",
        accent="#ffb347", fill="#d07a1e", scroll="#7d6754", tick="#d9b48f",
        tickChecked="#ffe0b0", heading="#ffc46b", track="#1e1a17", groove="#181412")),
    ("Deep Ocean", "dark teal water with a turquoise accent.", dict(DARK,
        window="#10262b", text="#d6f0f2", muted="#83a9ae", panel="#0c1e22", panelText="#93d8de",
        menu="#15323a", base="#0a1a1e", alt="#0e2125", border="#23474f", button="#163940",
        buttonHover="#1d4a53", pressed="#0f7a80", selection="#0f7278", selectionText="#ffffff",
        accent="#3fe0d0", fill="#16a39a", scroll="#3f7c85", tick="#84cbd2",
        tickChecked="#c4fbf5", heading="#5fe8da", track="#0d2024", groove="#0a1a1e")),
    ("High Contrast Dark", "black with white text and yellow marks, for the strongest contrast.",
     dict(DARK, borderWidth="2px",
        window="#000000", text="#ffffff", muted="#b8b8b8", panel="#000000", panelText="#ffffff",
        menu="#000000", base="#000000", alt="#141414", border="#ffffff", button="#000000",
        buttonHover="#1f1f1f", pressed="#ffff00", pressedText="#000000", selection="#ffff00",
        selectionText="#000000", accent="#ffff00", fill="#ffff00", scroll="#ffffff",
        tick="#ffffff", tickChecked="#ffffff", heading="#ffff00", track="#000000",
        groove="#5c5c5c", focus="#00ffff", grid="#8a8a8a", hover="#2a2a2a",
        equalizerOn="#00ff00")),
    ("High Contrast Light", "white with black text and deep blue marks, for the strongest "
     "contrast in daylight.", dict(LIGHT, borderWidth="2px",
        window="#ffffff", text="#000000", muted="#555555", panel="#ffffff", panelText="#000000",
        menu="#ffffff", base="#ffffff", alt="#f0f0f0", border="#000000", button="#ffffff",
        buttonHover="#e6e6ff", pressed="#0000b8", selection="#0000b8", selectionText="#ffffff",
        accent="#0000b8", fill="#0000b8", scroll="#000000", tick="#000000",
        tickChecked="#000000", heading="#0000b8", track="#ffffff", groove="#9a9a9a",
        focus="#b80000", grid="#7a7a7a", hover="#dcdcff", equalizerOn="#006000")),
    ("Paper", "warm off-white like a page, with ink-blue accents.", dict(LIGHT,
        window="#f5f3ee", text="#1f1f1f", muted="#666459", panel="#e9e6df", panelText="#2f2d28",
        menu="#fbfaf7", base="#ffffff", alt="#f7f5f0", border="#c4bfb3", button="#ebe8e1",
        buttonHover="#e0dcd2", pressed="#2a63c2", selection="#2a63c2", selectionText="#ffffff",
        accent="#2a63c2", fill="#6c97db", scroll="#858071", tick="#6f6a5d",
        tickChecked="#1d4a94", heading="#1f4f9a", track="#ece9e2", groove="#cfcabf")),
    ("Frost", "cool blue-grey daylight with a teal accent.", dict(LIGHT,
        window="#eef3f7", text="#18262f", muted="#56697a", panel="#dde7ee", panelText="#1f3a48",
        menu="#f7fafc", base="#ffffff", alt="#f3f7fa", border="#b4c6d4", button="#e1eaf1",
        buttonHover="#d2dfe9", pressed="#0b6e7c", selection="#0b6e7c", selectionText="#ffffff",
        accent="#0b7c8c", fill="#55aab6", scroll="#6f8797", tick="#58707f",
        tickChecked="#075560", heading="#0a5f6b", track="#e3ebf1", groove="#c3d2dd")),
    ("Sand", "sunny beige with terracotta accents.", dict(LIGHT,
        window="#f3ece0", text="#2e2418", muted="#6a5b49", panel="#e8dcc8", panelText="#43331f",
        menu="#f9f3e8", base="#fffaf2", alt="#f8f1e5", border="#cab596", button="#eadfcb",
        buttonHover="#e0d1b8", pressed="#9c4c25", selection="#9c4c25", selectionText="#ffffff",
        accent="#a8552b", fill="#d08d66", scroll="#8c7756", tick="#7b6850",
        tickChecked="#6e3518", heading="#8a4322", track="#ebe2d3", groove="#d6c6ab")),
    ("Mint", "soft light green with a leafy accent.", dict(LIGHT,
        window="#eef6f0", text="#15301f", muted="#52705d", panel="#dcece1", panelText="#1f472d",
        menu="#f6fbf7", base="#ffffff", alt="#f2f8f4", border="#afcfba", button="#dfeee4",
        buttonHover="#cfe5d7", pressed="#1c7242", selection="#1c7242", selectionText="#ffffff",
        accent="#1f7d48", fill="#62ad82", scroll="#608a6e", tick="#557d66",
        tickChecked="#0f4f2b", heading="#186438", track="#e3efe7", groove="#c2dccb")),
    ("Rose Quartz", "pale rose with a raspberry accent.", dict(LIGHT,
        window="#f8eef2", text="#33202a", muted="#735b67", panel="#efdde5", panelText="#4f2c3e",
        menu="#fcf6f8", base="#ffffff", alt="#faf3f6", border="#d8b7c6", button="#f0e0e7",
        buttonHover="#e8d0db", pressed="#a83268", selection="#a83268", selectionText="#ffffff",
        accent="#b23a72", fill="#d884ab", scroll="#987283", tick="#86606f",
        tickChecked="#7a2149", heading="#93295b", track="#f1e3e9", groove="#e2c7d3")),
    ("Silver", "plain light grey with an indigo accent.", dict(LIGHT,
        window="#ececec", text="#1c1c1c", muted="#5f5f5f", panel="#dedede", panelText="#2a2a2a",
        menu="#f7f7f7", base="#ffffff", alt="#f4f4f4", border="#b8b8b8", button="#e3e3e3",
        buttonHover="#d6d6d6", pressed="#3a49b8", selection="#3a49b8", selectionText="#ffffff",
        accent="#3f4fc4", fill="#8894e0", scroll="#7a7a7a", tick="#676767",
        tickChecked="#263390", heading="#3140a8", track="#e2e2e2", groove="#c4c4c4")),
]


def derived(colours):
    c = dict(colours)
    c.setdefault("baseText", c["text"])
    c.setdefault("menuText", c["text"])
    c.setdefault("buttonText", c["text"])
    c.setdefault("menuMuted", c["muted"])
    c.setdefault("baseMuted", c["muted"])
    c.setdefault("buttonMuted", c["muted"])
    c.setdefault("pressedText", c["selectionText"])
    c.setdefault("focus", c["accent"])
    c.setdefault("grid", c["border"])
    c.setdefault("hover", c["buttonHover"])
    c.setdefault("readOnly", c["alt"])
    c.setdefault("handleBorder", c["accent"])
    # The progress text is drawn once over both the empty bar and the chunk: it is white or
    # black, and the chunk is the accent brought to a lightness where that text reads on it
    # while the chunk still stands out from the empty bar.
    dark = luminance(c["window"]) < 0.2
    c.setdefault("progressText", "#ffffff" if dark else "#000000")
    c.setdefault("chunk", toward(c["accent"], 0.15 if dark else 0.25))
    # The spectrum panel: bars in the accent on the lists' surface, peak marks like text.
    c.setdefault("spectrumBack", c["base"])
    c.setdefault("spectrumBar", c["accent"])
    c.setdefault("spectrumPeak", c["text"])
    # The "Equalizer" label while the equalizer is on: green, lightened or darkened just
    # enough to read as text on the window.
    c.setdefault("equalizerOn", readable("#008000", c["window"], 5.0))
    return c


def luminance(hex_colour):
    v = int(hex_colour[1:], 16)
    def channel(x):
        s = x / 255
        return s / 12.92 if s <= 0.03928 else ((s + 0.055) / 1.055) ** 2.4
    r, g, b = (v >> 16) & 255, (v >> 8) & 255, v & 255
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def mix(hex_colour, target, amount):
    v = int(hex_colour[1:], 16)
    t = int(target[1:], 16)
    parts = [round(((v >> s) & 255) * (1 - amount) + ((t >> s) & 255) * amount)
             for s in (16, 8, 0)]
    return "#%02x%02x%02x" % tuple(parts)


def toward(hex_colour, wanted):
    """The colour mixed with black or white until its luminance is the wanted one."""
    target = "#000000" if luminance(hex_colour) > wanted else "#ffffff"
    low, high = 0.0, 1.0
    for _ in range(30):
        middle = (low + high) / 2
        past = luminance(mix(hex_colour, target, middle))
        if (past < wanted) == (target == "#000000"):
            high = middle
        else:
            low = middle
    return mix(hex_colour, target, low)


def readable(hex_colour, against, least):
    """The colour mixed with pale green (on a dark surface) or black (on a light one) just enough
    to have the least contrast ratio against the surface."""
    if ratio(hex_colour, against) >= least:
        return hex_colour
    # Toward a pale green on dark surfaces, so the colour stays green while it brightens.
    target = "#b0ffb0" if luminance(against) < 0.18 else "#000000"
    low, high = 0.0, 1.0
    for _ in range(30):
        middle = (low + high) / 2
        if ratio(mix(hex_colour, target, middle), against) >= least:
            high = middle
        else:
            low = middle
    return mix(hex_colour, target, high)


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


# Parts without text that must still be seen against what lies around them.
CONTROL_PAIRS = [("scroll", "track"), ("tick", "base"), ("tick", "window"),
                 ("accent", "groove"), ("accent", "window"), ("focus", "base"),
                 ("accent", "base"), ("chunk", "base"), ("spectrumBar", "spectrumBack"),
                 ("spectrumPeak", "spectrumBack")]
# Texts the program colours itself, on the surface they stand on.
TEXT_PAIRS = [("equalizerOn", "window")]


def render(name, summary, colours, template):
    c = derived(colours)
    problems = [f"{name}: {a} {c[a]} on {b} {c[b]} has only {ratio(c[a], c[b]):.2f}"
                for a, b in CONTROL_PAIRS if ratio(c[a], c[b]) < 3]
    problems += [f"{name}: text {a} {c[a]} on {b} {c[b]} has only {ratio(c[a], c[b]):.2f}"
                 for a, b in TEXT_PAIRS if ratio(c[a], c[b]) < 4.5]
    text = template.replace("@name@", name).replace("@summary@", summary)
    def fill(m):
        key = m.group(1)
        if key not in c:
            problems.append(f"{name}: no colour for {key}")
            return m.group(0)
        return c[key]
    text = re.sub(r"@([A-Za-z]+)@", fill, text)
    return text, problems


def main():
    check = "--check" in sys.argv[1:]
    template = TEMPLATE.read_text(encoding="utf-8")
    failed = False
    for name, summary, colours in SKINS:
        text, problems = render(name, summary, colours, template)
        for p in problems:
            print(p)
            failed = True
        path = OUT / f"{name}.qss"
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                print(f"{path.name} differs from what make-skins.py writes")
                failed = True
        elif not problems:
            path.write_text(text, encoding="utf-8")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
