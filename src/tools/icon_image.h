#pragma once

// An app's icon as a square image, from any image gdk-pixbuf reads (PNG,
// SVG drawn at the largest theme size, ICO, JPEG...), padded to a square.

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace hv::tools {

// The largest image accepted, on each side: larger ones only cost memory.
inline constexpr int kMaxIconPixels = 4096;
// The size a drawing (SVG) is drawn at.
inline constexpr int kDrawnIconPixels = 512;

class IconImage {
 public:
  // Decodes `bytes`; `what` names the image in errors. Refuses what is not
  // an image, is larger than kMaxIconPixels or does not decode.
  static Result<IconImage> decode(std::string_view bytes, std::string_view what);

  int size() const;
  // The image scaled to `pixels` square, as PNG.
  Result<std::string> png(int pixels) const;

 private:
  struct Unref {
    void operator()(GdkPixbuf* image) const noexcept;
  };
  explicit IconImage(GdkPixbuf* image) : image_(image) {}
  std::unique_ptr<GdkPixbuf, Unref> image_;
};

}  // namespace hv::tools
