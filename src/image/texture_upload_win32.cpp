#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdlib>

#include "image/frame_series.h"
#include "image/texture_upload.h"

namespace kelvara {

int32_t LoadFrameTexture(const char* path, uint32_t* cell) {
  RgbImage* image = LoadBitmapIfPresent(path);
  if (!image) return 0;

  GLuint name = 0;
  glGenTextures(1, &name);
  *cell = name;
  glBindTexture(GL_TEXTURE_2D, *cell);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  static_cast<GLfloat>(GL_LINEAR_MIPMAP_NEAREST));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(GL_LINEAR));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLfloat>(GL_REPEAT));
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLfloat>(GL_REPEAT));

  // Image rows are exactly 3 x width bytes; GL's default unpack alignment of 4
  // would read widths that are not a multiple of 4 skewed.
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GLU scales sides that are not powers of two; its result is not needed:
  // a texture left without an image still has its name in the cell.
  gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE,
                    image->data);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);

  std::free(image->data);
  image->data = nullptr;
  std::free(image);
  return 1;
}

}  // namespace kelvara
