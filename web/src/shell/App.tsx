import { Navigate, createBrowserRouter, RouterProvider, type RouteObject } from "react-router-dom";
import { ArchiveStage } from "../archive/ArchiveStage";
import { CertificateStage } from "../certificate/CertificateStage";
import { HomePage } from "../home/HomePage";
import { WelcomePage } from "../home/WelcomePage";
import { isDesktop } from "../platform/bridge";
import { ProofStage } from "../proof";
import { ErrorScreen } from "./ErrorScreen";
import { Gate } from "./Gate";
import { NotFound } from "./NotFound";
import { RootLayout } from "./RootLayout";
import { SignIn } from "./SignIn";
import { FrameSlot, WorkspaceSlot } from "./slots";

function DesktopOnly() {
  if (!isDesktop()) throw new Error("This page runs only inside the ZizaroduDava window.");
  return <RootLayout />;
}

export function routeTable(): RouteObject[] {
  return [
    {
      element: <DesktopOnly />,
      errorElement: <ErrorScreen />,
      children: [
        {
          errorElement: <ErrorScreen />,
          children: [
            { path: "/", element: <Navigate to="/home" replace /> },
            { path: "/login", element: <SignIn /> },
            { element: <Gate />, children: [{ path: "/welcome", element: <WelcomePage /> }] },
            { element: <Gate />, children: [{ path: "/home", element: <HomePage /> }] },
            {
              element: <Gate />,
              children: [
                {
                  element: <WorkspaceSlot />,
                  children: [
                    {
                      element: <FrameSlot />,
                      children: [
                        { path: "/archive", element: <ArchiveStage /> },
                        { path: "/proof-studio", element: <ProofStage /> },
                        { path: "/certificate-studio", element: <CertificateStage /> },
                        { path: "/certificate", element: <CertificateStage /> },
                      ],
                    },
                  ],
                },
              ],
            },
            { path: "*", element: <NotFound /> },
          ],
        },
      ],
    },
  ];
}

export function App() {
  return <RouterProvider router={createBrowserRouter(routeTable())} />;
}
