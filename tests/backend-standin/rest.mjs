// The pages' tables and remote procedure as PostgREST answers them: rows are kept per token user (the stand-in
// for the backend's row-level rules), "on_conflict" and the "Prefer" header are honoured, and refusals carry
// PostgREST's error bodies.
import { randomUUID } from "node:crypto";

const SCHEMA = {
  qvd_devices: { columns: ["user_id", "install_id", "platform", "app_version", "public_key", "last_seen_at"],
                 unique: ["user_id", "install_id"] },
  qvd_seal_records: { columns: ["user_id", "package_id", "sha256", "media_kind", "byte_size", "sealed_at", "device_id"],
                      unique: ["user_id", "package_id"] },
  qvd_certificate_exports: { columns: ["user_id", "seal_id", "export_kind", "device_id", "package_sha256"], unique: null },
};

function pgError(status, code, message, details = null) {
  return { status, body: { code, details, hint: null, message } };
}

function prefers(request) {
  const prefer = {};
  for (const part of String(request.headers.prefer ?? "").split(",")) {
    const [name, value] = part.trim().split("=");
    if (name) prefer[name] = value;
  }
  return prefer;
}

function rowLevelRefusal(user, table) {
  return pgError(user ? 403 : 401, "42501", `new row violates row-level security policy for table "${table}"`);
}

// Rows as the select parameter names them ("*" or a comma list).
function project(rows, select) {
  if (!select || select === "*") return rows;
  const columns = select.split(",");
  return rows.map((row) => Object.fromEntries(columns.map((column) => [column, row[column]])));
}

// The answer's body by the Accept header: one object, or an array.
function represent(request, rows, status) {
  if (String(request.headers.accept ?? "").includes("application/vnd.pgrst.object+json")) {
    if (rows.length !== 1) {
      return pgError(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
                     `The result contains ${rows.length} rows`);
    }
    return { status, body: rows[0] };
  }
  return { status, body: rows };
}

function filtered(rows, url) {
  let result = rows;
  for (const [column, condition] of url.searchParams) {
    if (["select", "limit", "order", "on_conflict", "columns"].includes(column)) continue;
    if (!condition.startsWith("eq.")) continue;
    const value = condition.slice(3);
    result = result.filter((row) => String(row[column]) === value);
  }
  const limit = url.searchParams.get("limit");
  return limit === null ? result : result.slice(0, Number(limit));
}

function insert({ tables, user, request, url, body }, table) {
  const schema = SCHEMA[table];
  const rows = tables[table];
  const incoming = Array.isArray(body) ? body : [body];
  const prefer = prefers(request);
  const onConflict = url.searchParams.get("on_conflict")?.split(",") ?? null;
  for (const row of incoming) {
    const unknown = Object.keys(row).find((column) => !schema.columns.includes(column));
    if (unknown) return pgError(400, "PGRST204", `Could not find the '${unknown}' column of '${table}' in the schema cache`);
    if (!user || row.user_id !== user.id) return rowLevelRefusal(user, table);
  }
  const written = [];
  for (const row of incoming) {
    if (table === "qvd_certificate_exports" &&
        !tables.qvd_seal_records.some((seal) => seal.id === row.seal_id && seal.user_id === user.id)) {
      return pgError(409, "23503", `insert or update on table "${table}" violates foreign key constraint "${table}_seal_id_fkey"`);
    }
    const key = onConflict ?? schema.unique;
    const existing = key ? rows.find((other) => key.every((column) => other[column] === row[column])) : undefined;
    if (existing && !onConflict) {
      return pgError(409, "23505", `duplicate key value violates unique constraint "${table}_${key.join("_")}_key"`);
    }
    if (existing && prefer.resolution === "ignore-duplicates") continue;
    if (existing) {
      Object.assign(existing, row);
      written.push(existing);
    } else {
      const created = { id: randomUUID(), ...row, created_at: new Date().toISOString() };
      rows.push(created);
      written.push(created);
    }
  }
  if (prefer.return !== "representation") return { status: 201, body: null };
  return represent(request, project(written, url.searchParams.get("select")), 201);
}

export function restRoute(context) {
  const { tables, macCopies, user, request, url, body } = context;
  const name = url.pathname.slice("/rest/v1/".length);
  if (name === "rpc/record_mac_copies" && request.method === "POST") {
    if (!user) return pgError(401, "42501", "permission denied for function record_mac_copies");
    if (!Array.isArray(body.p_fingerprints)) {
      return pgError(404, "PGRST202", "Could not find the function public.record_mac_copies without parameters in the schema cache");
    }
    macCopies.push({ userId: user.id, fingerprints: body.p_fingerprints });
    return { status: 204, body: null };
  }
  if (!(name in SCHEMA)) return pgError(404, "42P01", `relation "public.${name}" does not exist`);
  if (request.method === "POST") return insert(context, name);
  if (request.method === "GET") {
    const visible = user ? tables[name].filter((row) => row.user_id === user.id) : [];
    return represent(request, project(filtered(visible, url), url.searchParams.get("select")), 200);
  }
  return pgError(405, "PGRST105", "Unsupported HTTP method");
}
