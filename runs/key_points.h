// The key points of an alignment: its ends and the joints of its elements,
// each named by the roles of the elements on either side, every transition
// (clothoid, Bloss, cosine, ...) a spiral (elements of no length are passed
// over):
//
//   before     after      kind
//   ---------  ---------  ----------------------------------------
//   (start)               BEG
//   line       spiral     TS   tangent to spiral
//   spiral     arc        SC   spiral to curve
//   arc        spiral     CS   curve to spiral
//   spiral     line       ST   spiral to tangent
//   line       arc        PC   point of curve
//   arc        line       PT   point of tangent
//   arc        arc        CC   compound: both turn the same way
//   arc        arc        RC   reverse: they turn opposite ways
//   spiral     spiral     SS   spiral to spiral
//   line       line       PI   an angle point
//   (end)                 END
#pragma once

#include "alignment/landxml.h"
#include "alignment/model.h"
#include "picture/svg.h"

#include <vector>

namespace foot {

const char* joint_kind(const Element& before, const Element& after);

// BEG, every joint and END, in order of station; written stations.
std::vector<KeyPoint> key_points(const Alignment& alignment);

// A picture of the file's alignments: them, their key points, their unit.
void picture_alignments(Picture& picture, const LandXml& model);

}  // namespace foot
