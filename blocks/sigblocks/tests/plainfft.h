// The spectrum's transform as plain arithmetic, butterfly by butterfly,
// for the tests to hold the package's transform against.
#pragma once

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

// The transform of the first n (a power of two) values of re and im in
// place, and natural order after the swaps; sign -1 for the inverse.
inline void PlainFft(std::vector<float>& re, std::vector<float>& im, size_t n, float sign) {
  std::vector<float> sine(n), cosine(n);
  for (size_t k = 0; k < n; ++k) {
    double theta = (6.283185307179586 / static_cast<double>(n)) * static_cast<double>(k);
    sine[k] = static_cast<float>(std::sin(theta));
    cosine[k] = static_cast<float>(std::cos(theta));
  }
  for (size_t span = n; span > 1; span /= 2) {
    size_t half = span / 2, step = n / span;
    for (size_t k = 0; k < half; ++k) {
      double c = cosine[k * step];
      double w = sign * sine[k * step];
      for (size_t a = k; a < n; a += span) {
        size_t b = a + half;
        float tr = re[a] - re[b];
        float ti = im[a] - im[b];
        re[a] = re[a] + re[b];
        im[a] = im[a] + im[b];
        re[b] = static_cast<float>(c * tr - w * ti);
        im[b] = static_cast<float>(c * ti + w * tr);
      }
    }
  }
  size_t j = 1;
  for (size_t i = 1; i < n; ++i) {
    if (i < j) {
      std::swap(re[j - 1], re[i - 1]);
      std::swap(im[j - 1], im[i - 1]);
    }
    size_t k = n / 2;
    while (k < j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
}
