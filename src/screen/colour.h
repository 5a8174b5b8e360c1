// colour: the colour-specification routine of SET COLOR.
//
// A colour text such as "W+/B" names foreground letters (R, G, B or U, W),
// an optional "/" with background letters or a background number, "+" for
// intensity and "*" for blink.  The result is a PC text attribute byte.
#pragma once

namespace qb {

// The attribute named by `text`, or -1 when the colour text is invalid.
int colourFromSpec(const char* text);

}  // namespace qb
