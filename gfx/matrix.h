#pragma once
// The four matrix operations a sprite's world transform is built from, in
// the row-vector convention: a point is a row on the left, p' = p * M, so
// S * R * T scales first, then rotates, then translates.
#include <cmath>

namespace QUILO {

struct Matrix {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix Scaling(float sx, float sy, float sz) {
    Matrix r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
  }
  static Matrix Translation(float tx, float ty, float tz) {
    Matrix r;
    r.m[3][0] = tx;
    r.m[3][1] = ty;
    r.m[3][2] = tz;
    return r;
  }
  // Counter-clockwise with y up.
  static Matrix RotationZ(float angle) {
    Matrix r;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
  }

  Matrix operator*(const Matrix& b) const {
    Matrix r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += m[i][k] * b.m[k][j];
        r.m[i][j] = sum;
      }
    return r;
  }

  // (x, y, z, 1) * M, the w of an affine matrix being 1.
  void Transform(float x, float y, float z, float& ox, float& oy) const {
    ox = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    oy = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
  }
};

}  // namespace QUILO
