/*
 * Turns the bytes of an image file into a square icon with transparency and writes it out as PNG
 * at a requested size. decode feeds a loader piece by piece while on_size_prepared notes the
 * announced size in Limits, which decides whether feeding goes on. What was read is then centred
 * on a transparent square, from which png scales each size.
 */
#include "tools/icon_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

namespace hv::tools {
namespace {

struct Limits {
  int width = 0, height = 0;
  bool drawing = false;
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto& limits = *static_cast<Limits*>(data);
  limits.width = width;
  limits.height = height;
  GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
  limits.drawing = format && gdk_pixbuf_format_is_scalable(format);
  if (limits.drawing) {
    // A drawing is drawn at the largest theme size, its shape kept.
    const int longest = std::max({width, height, 1});
    // The longer side becomes kDrawnIconPixels and the other follows in proportion: 200 by 100
    // gives half that height. A very thin drawing would round down to 0, hence the minimum of 1.
    gdk_pixbuf_loader_set_size(loader, std::max(1, width * kDrawnIconPixels / longest),
                               std::max(1, height * kDrawnIconPixels / longest));
  }
}

}  // namespace

void IconImage::Unref::operator()(GdkPixbuf* image) const noexcept { g_object_unref(image); }

Result<IconImage> IconImage::decode(std::string_view bytes, std::string_view what) {
  const std::string subject(what);
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
  Limits limits;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &limits);
  g_autoptr(GError) error = nullptr;
  // Fed in pieces, so that an image too large stops before its pixels are
  // decoded into memory.
  constexpr std::size_t kPiece = 16 * 1024;
  bool read = true;
  auto too_large = [&] {
    // Drawings are exempt, since they are scaled to a fixed size whatever they announce. Before
    // the size is known both numbers are 0 and feeding goes on.
    return !limits.drawing && (limits.width > kMaxIconPixels || limits.height > kMaxIconPixels);
  };
  for (std::size_t at = 0; read && at < bytes.size() && !too_large(); at += kPiece) {
    const auto piece = bytes.substr(at, kPiece);
    read =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(piece.data()), piece.size(), &error);
  }
  // A loader has to be closed before it is released, even after a failure; that second close
  // passes no error, so the first one is kept for the message.
  if (read && !too_large())
    read = gdk_pixbuf_loader_close(loader, &error);
  else
    gdk_pixbuf_loader_close(loader, nullptr);
  // Asked again after the close, as a short file may have its size announced only then.
  if (too_large()) {
    return Error{subject + " is " + std::to_string(limits.width) + " by " + std::to_string(limits.height) +
                 " pixels; give at most " + std::to_string(kMaxIconPixels) + " by " +
                 std::to_string(kMaxIconPixels) + " (512 by 512 is best)"};
  }
  if (!read) {
    // A width still at 0 means that no size was ever announced, so the bytes were not recognised
    // as an image.
    if (!limits.width)
      return Error{subject + " is not an image" + (error ? std::string(": ") + error->message : "")};
    return Error{subject + " is a damaged image: " + (error ? error->message : "its pixels cannot be read")};
  }
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
  if (!image) return Error{subject + " is not an image"};
  const int width = gdk_pixbuf_get_width(image), height = gdk_pixbuf_get_height(image);
  const int side = std::max(width, height);
  // Padded to a square with transparency, the image in the middle.
  GdkPixbuf* square = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, side, side);
  if (!square) return Error{subject + ": out of memory"};
  // A new pixbuf's pixels are uninitialised; 0 makes them all transparent.
  gdk_pixbuf_fill(square, 0);
  g_autoptr(GdkPixbuf) with_alpha = gdk_pixbuf_add_alpha(image, FALSE, 0, 0, 0);
  // An image of 300 by 200 gets a side of 300 and is copied to 0, 50.
  gdk_pixbuf_copy_area(with_alpha, 0, 0, width, height, square, (side - width) / 2, (side - height) / 2);
  return IconImage(square);
}

int IconImage::size() const { return gdk_pixbuf_get_width(image_.get()); }

Result<std::string> IconImage::png(int pixels) const {
  // Source and target are both square, so the scaling does not distort.
  g_autoptr(GdkPixbuf) scaled = gdk_pixbuf_scale_simple(image_.get(), pixels, pixels, GDK_INTERP_HYPER);
  if (!scaled) return Error{"cannot scale the icon to " + std::to_string(pixels) + " pixels"};
  g_autoptr(GError) error = nullptr;
  gchar* data = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(scaled, &data, &size, "png", &error, nullptr)) {
    return Error{std::string("cannot write the icon as PNG: ") + error->message};
  }
  std::string out(data, size);
  g_free(data);
  return out;
}

}  // namespace hv::tools
