import table from "./routes.json";

export type Wrapper = "root" | "gate" | "frame";

export interface RouteEntry {
  path: string;
  title: string;
  wrapper: Wrapper;
}

export const PRODUCT_NAME = table.product;
export const NOT_FOUND_TITLE = table.notFoundTitle;

// Every route of the pages; the page build writes a static page for each.
export const ROUTES = table.routes as readonly RouteEntry[];

function withoutTrailingSlash(pathname: string): string {
  return pathname.length > 1 && pathname.endsWith("/") ? pathname.slice(0, -1) : pathname;
}

export function routeOf(pathname: string): RouteEntry | undefined {
  const path = withoutTrailingSlash(pathname);
  return ROUTES.find((route) => route.path === path);
}

export function titleFor(pathname: string): string {
  return routeOf(pathname)?.title ?? NOT_FOUND_TITLE;
}
