// Coefficients of both signs below 1 in magnitude, none repeating, from a fixed seed
// (xorshift32), written with nine decimals: the series of the threads' test and benchmark.
export function coefficients(count, seed) {
  let x = seed;
  const values = [];
  for (let i = 0; i < count; i++) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    values.push((((x >>> 0) / 2 ** 32) * 2 - 1).toFixed(9));
  }
  return values;
}
