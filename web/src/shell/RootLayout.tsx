import { useEffect } from "react";
import { Outlet, useLocation } from "react-router-dom";
import { titleFor } from "./routes";

export function RootLayout() {
  const { pathname } = useLocation();
  useEffect(() => {
    document.title = titleFor(pathname);
  }, [pathname]);
  return (
    <>
      <Outlet />
      <div className="build-label">{__BUILD_LABEL__}</div>
    </>
  );
}
