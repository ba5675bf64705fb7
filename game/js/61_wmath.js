// Sine and exponential for the world's shapes, from additions and
// multiplications only. Engines differ in the last bit of Math.sin and
// Math.exp (and change them between versions); these give every engine the
// same lanes, to the bit. Range reduction and kernels after the classic
// freely distributable math library of the 1990s.

const WM_INVPIO2 = 6.36619772367581382433e-1;
const WM_PIO2_1 = 1.57079632673412561417;
const WM_PIO2_2 = 6.07710050630396597660e-11;
const WM_PIO2_2T = 2.02226624879595063154e-21;
const WM_S = [-1.66666666666666324348e-1, 8.33333333332248946124e-3, -1.98412698298579493134e-4,
  2.75573137070700676789e-6, -2.50507602534068634195e-8, 1.58969099521155010221e-10];
const WM_C = [4.16666666666666019037e-2, -1.38888888888741095749e-3, 2.48015872894767294178e-5,
  -2.75573143513906633035e-7, 2.08757232129817482790e-9, -1.13596475577881948265e-11];
const WM_LN2HI = 6.93147180369123816490e-1;
const WM_LN2LO = 1.90821492927058770002e-10;
const WM_INVLN2 = 1.44269504088896338700;
const WM_P = [1.66666666666666019037e-1, -2.77777777770155933842e-3, 6.61375632143793436117e-5,
  -1.65339022054652515390e-6, 4.13813679705723846039e-8];
const WM_BITS = new DataView(new ArrayBuffer(8));

// sin of x + y on [-pi/4, pi/4], y the tail of x.
function wmSinK(x, y) {
  const z = x * x;
  const v = z * x;
  const r = WM_S[1] + z * (WM_S[2] + z * (WM_S[3] + z * (WM_S[4] + z * WM_S[5])));
  return x - ((z * (0.5 * y - v * r) - y) - v * WM_S[0]);
}

function wmCosK(x, y) {
  const z = x * x;
  const r = z * (WM_C[0] + z * (WM_C[1] + z * (WM_C[2] + z * (WM_C[3] + z * (WM_C[4] + z * WM_C[5])))));
  const hz = 0.5 * z;
  const w = 1 - hz;
  return w + ((1 - w - hz) + (z * r - x * y));
}

// For the world's arguments (well under a million radians).
function wsin(x) {
  if (!isFinite(x)) return NaN;
  const k = Math.round(x * WM_INVPIO2);
  const t = x - k * WM_PIO2_1;
  let w = k * WM_PIO2_2;
  let r = t - w;
  w = k * WM_PIO2_2T - (t - r - w);
  const y0 = r - w;
  const y1 = r - y0 - w;
  switch (k & 3) {
    case 0: return wmSinK(y0, y1);
    case 1: return wmCosK(y0, y1);
    case 2: return -wmSinK(y0, y1);
    default: return -wmCosK(y0, y1);
  }
}

function wmPow2(k) {
  WM_BITS.setUint32(0, (k + 1023) << 20);
  WM_BITS.setUint32(4, 0);
  return WM_BITS.getFloat64(0);
}

function wexp(x) {
  if (x !== x) return NaN;
  if (x > 709.78) return Infinity;
  if (x < -745.13) return 0;
  let k = 0;
  let hi = x;
  let lo = 0;
  if (Math.abs(x) > 0.5 * WM_LN2HI) {
    k = Math.trunc(WM_INVLN2 * x + (x < 0 ? -0.5 : 0.5));
    hi = x - k * WM_LN2HI;
    lo = k * WM_LN2LO;
    x = hi - lo;
  } else if (Math.abs(x) < 3.725290298461914e-9) return 1 + x;
  const t = x * x;
  const c = x - t * (WM_P[0] + t * (WM_P[1] + t * (WM_P[2] + t * (WM_P[3] + t * WM_P[4]))));
  if (k === 0) return 1 - ((x * c) / (c - 2) - x);
  const y = 1 - (lo - (x * c) / (2 - c) - hi);
  if (k < -1021) return y * wmPow2(k + 1000) * wmPow2(-1000);
  if (k > 1023) return y * 2 * wmPow2(k - 1);
  return y * wmPow2(k);
}
