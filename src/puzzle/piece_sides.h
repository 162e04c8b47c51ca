#pragma once

namespace mosvik {

// The shape of a piece's four sides: whether each carries an outward knob (true) or a hole (false),
// and which lie flat on the picture's border (a flat side's knob flag means nothing). The cut
// decides them once; the live piece and its saved record both hold them as this one struct, so they
// are copied whole, never flag by flag.
struct PieceSides {
    bool TopKnob = false;
    bool LeftKnob = false;
    bool RightKnob = false;
    bool BottomKnob = false;
    bool TopFlat = false;
    bool LeftFlat = false;
    bool RightFlat = false;
    bool BottomFlat = false;

    // Returns true for an edge piece: one with a straight side on the picture's border.
    bool HasStraightSide() const { return TopFlat || LeftFlat || RightFlat || BottomFlat; }
    // The sides alone, of whatever holds them: `piece.Sides() = record.Sides()`.
    PieceSides& Sides() { return *this; }
    const PieceSides& Sides() const { return *this; }
    friend bool operator==(const PieceSides&, const PieceSides&) = default;
};

} // namespace mosvik
