// The length rule the section reader and the section writer share.
#include "furniture/furniture.hpp"

#include <cmath>

namespace quelt::docx {

float section_twips_mm(float twips) {
  const float mm = twips * 25.4f / 1440.0f;
  return static_cast<float>(std::round(mm * 10.0f)) / 10.0f;
}

}  // namespace quelt::docx
