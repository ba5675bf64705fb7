// Local storage, guarded everywhere: a missing or refusing store only costs
// persistence, never the game.

const KP = "dozizoza-";
const LEGACY_PREFIXES = ["brisko-", "ombel-hollen-"];

// A map for keys that come from users or stored data: no inherited names.
function dict(src) {
  const d = Object.create(null);
  if (isObj(src)) for (const k of Object.keys(src)) d[k] = src[k];
  return d;
}

function isObj(v) {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

function lsGet(k) {
  try {
    const v = localStorage.getItem(k);
    return v == null ? null : String(v);
  } catch (e) {
    return null;
  }
}

function lsSet(k, v) {
  try {
    localStorage.setItem(k, String(v));
    return true;
  } catch (e) {
    return false;
  }
}

function lsDel(k) {
  try {
    localStorage.removeItem(k);
  } catch (e) {
    // nothing to keep
  }
}

// Parsed JSON, or undefined when absent, empty or unreadable.
function lsJSON(k) {
  const t = lsGet(k);
  if (t == null || t === "") return undefined;
  try {
    return JSON.parse(t);
  } catch (e) {
    return undefined;
  }
}

function lsKeys() {
  const out = [];
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k != null) out.push(k);
    }
  } catch (e) {
    // an unreadable store has no keys to migrate
  }
  return out;
}

// Keys of older versions move to the current prefix; a value already under
// the new name wins. The old key goes only once the new one holds a value,
// so a refused write never loses the old data.
function migrateKeys() {
  const old = lsKeys().filter((k) => LEGACY_PREFIXES.some((p) => k.startsWith(p)));
  for (const k of old) {
    const p = LEGACY_PREFIXES.find((x) => k.startsWith(x));
    const nk = KP + k.slice(p.length);
    const v = lsGet(k);
    if (v != null && lsGet(nk) == null) lsSet(nk, v);
    if (lsGet(nk) != null || v == null) lsDel(k);
  }
}
