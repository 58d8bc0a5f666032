// Applying a style to every window at once: the Fusion style with the style's sheet on top.
#pragma once

#include <QString>

// Applies the named style. A sheet that cannot be read or parsed is not applied: the default
// style is, and the returned message (in the current language) says why; empty when the
// named style is shown, and also when the default's own file is simply missing (then the
// plain Fusion look is shown).
QString applySkin(const QString& name);

// The name of the style applied last; empty before the first or when none could be.
QString appliedSkin();
