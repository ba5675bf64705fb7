'use strict';
// Median and 99th percentile of a list of milliseconds, as one line.
function quantile(sorted, q) {
  if (!sorted.length) return NaN;
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1));
  return sorted[i];
}

function summary(values) {
  const v = values.slice().sort((a, b) => a - b);
  const f = (x) => x.toFixed(2);
  return 'median ' + f(quantile(v, 0.5)) + ' ms, p99 ' + f(quantile(v, 0.99)) + ' ms (n = ' + v.length + ')';
}

module.exports = { quantile, summary };
