// Whether a version satisfies an npm range, for the forms that engines fields use (||, space-joined
// comparators, ^, ~, x ranges, partial versions). No packages: it must run before any are installed.
function parse(text) {
  const parts = text.replace(/^v/, "").split(".");
  return [0, 1, 2].map((i) => (parts[i] === undefined || /^[x*]$/i.test(parts[i]) ? null : Number(parts[i])));
}

function compare(a, b) {
  for (let i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] - b[i];
  return 0;
}

function filled(parts) {
  return parts.map((part) => part ?? 0);
}

function satisfiesComparator(version, comparator) {
  const match = /^(>=|<=|>|<|=|\^|~)?\s*(.*)$/.exec(comparator);
  const [, op = "", rest] = match;
  const wanted = parse(rest);
  const low = filled(wanted);
  const known = wanted.findIndex((part) => part === null);
  const precision = known < 0 ? 3 : known;
  const bump = (index) => low.map((part, i) => (i < index ? part : i === index ? part + 1 : 0));
  switch (op) {
    case ">=":
      return compare(version, low) >= 0;
    case ">":
      return precision === 3 ? compare(version, low) > 0 : compare(version, bump(precision - 1)) >= 0;
    case "<":
      return compare(version, low) < 0;
    case "<=":
      return precision === 3 ? compare(version, low) <= 0 : compare(version, bump(precision - 1)) < 0;
    case "^": {
      const index = low[0] !== 0 || precision === 1 ? 0 : low[1] !== 0 || precision === 2 ? 1 : 2;
      return compare(version, low) >= 0 && compare(version, bump(index)) < 0;
    }
    case "~":
      return compare(version, low) >= 0 && compare(version, bump(precision > 1 ? 1 : 0)) < 0;
    default:
      if (precision === 0) return true;
      return compare(version, low) >= 0 && compare(version, bump(precision - 1)) < 0;
  }
}

export function satisfies(versionText, range) {
  const version = filled(parse(versionText));
  return range.split("||").some((alternative) => {
    const comparators = alternative.trim().replace(/(>=|<=|>|<|=|\^|~)\s+/g, "$1").split(/\s+/).filter(Boolean);
    return comparators.every((comparator) => comparator === "*" || satisfiesComparator(version, comparator));
  });
}
